/*
 * Looks up a group's id and gives a group full rights on a path through POSIX ACLs. ListaComGrupo
 * turns the mode bits into an access list, adds one named group entry with read, write and
 * execute, recomputes the mask and validates the list. ConcedeAcessoTotalAoGrupo reads the path's
 * mode, sets the list as the access ACL and, for a folder, also as its default ACL.
 */
#include "platform/Contas.h"

#include <QFile>
#include <acl/libacl.h>
#include <cerrno>
#include <grp.h>
#include <memory>
#include <sys/acl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace plataforma {

namespace {

struct LiberaAcl {
    void operator()(void* lista) const { ::acl_free(lista); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, LiberaAcl>;

// Runs a libacl call that may move the list to a new place, keeping the
// owner up to date either way.
template <typename Chamada> bool Altera(Acl& lista, Chamada chamada) {
    // The pointer is released before the call so that, if libacl moves the list, reset takes the
    // new address and the old one is never freed.
    acl_t bruta = lista.release();
    const int resultado = chamada(&bruta);
    lista.reset(bruta);
    return resultado == 0;
}

// The permission bits as a list, plus the group with every right and the
// mask that lets those rights through.
Acl ListaComGrupo(mode_t modo, gid_t grupo) {
    Acl lista(::acl_from_mode(modo));
    acl_entry_t entrada{};
    if (!lista || !Altera(lista, [&](acl_t* l) { return ::acl_create_entry(l, &entrada); }))
        return {};
    acl_permset_t direitos{};
    // Any failing step answers an empty list. acl_calc_mask adds the mask entry that a list with a
    // named group needs; without it acl_valid rejects the list.
    if (::acl_set_tag_type(entrada, ACL_GROUP) != 0 || ::acl_set_qualifier(entrada, &grupo) != 0 ||
        ::acl_get_permset(entrada, &direitos) != 0 || ::acl_clear_perms(direitos) != 0 ||
        ::acl_add_perm(direitos, ACL_READ) != 0 || ::acl_add_perm(direitos, ACL_WRITE) != 0 ||
        ::acl_add_perm(direitos, ACL_EXECUTE) != 0 || ::acl_set_permset(entrada, direitos) != 0 ||
        !Altera(lista, [](acl_t* l) { return ::acl_calc_mask(l); }) || ::acl_valid(lista.get()) != 0)
        return {};
    return lista;
}

} // namespace

std::optional<unsigned> IdDoGrupo(const QString& nome) {
    const QByteArray texto = nome.toLocal8Bit();
    std::vector<char> area(4096);
    group registro{};
    group* achado = nullptr;
    int erro = 0;
    // ERANGE means the buffer cannot hold the group's record, so the buffer doubles (4096, 8192,
    // ...) until the record fits.
    while ((erro = ::getgrnam_r(texto.constData(), &registro, area.data(), area.size(), &achado)) == ERANGE)
        area.resize(area.size() * 2);
    // A zero result with no record found means no group has that name.
    if (erro != 0 || achado == nullptr)
        return std::nullopt;
    return achado->gr_gid;
}

bool ConcedeAcessoTotalAoGrupo(const QString& caminho, unsigned grupo) {
    const QByteArray nome = QFile::encodeName(caminho);
    struct stat info {};
    if (::stat(nome.constData(), &info) != 0)
        return false;
    // Only the low twelve mode bits are passed; the file-type bits are not part of the list.
    const Acl lista = ListaComGrupo(info.st_mode & 07777, grupo);
    if (!lista || ::acl_set_file(nome.constData(), ACL_TYPE_ACCESS, lista.get()) != 0)
        return false;
    // A file needs only the access list; for a folder, failing to set the default list also
    // answers false.
    return !S_ISDIR(info.st_mode) || ::acl_set_file(nome.constData(), ACL_TYPE_DEFAULT, lista.get()) == 0;
}

} // namespace plataforma
