// libacl is loaded when rights are first granted to a group, not at every
// start of the wizard. These are the functions the grant calls, under their
// own names; each passes its arguments on to the library's.
#include "platform/BibliotecaDinamica.h"

#include <acl/libacl.h>
#include <cerrno>
#include <sys/acl.h>

namespace {

#define FUNCOES_ACL(X)                                                                                       \
    X(acl_add_perm)                                                                                          \
    X(acl_calc_mask)                                                                                         \
    X(acl_clear_perms)                                                                                       \
    X(acl_create_entry)                                                                                      \
    X(acl_free)                                                                                              \
    X(acl_from_mode)                                                                                         \
    X(acl_get_permset)                                                                                       \
    X(acl_set_file)                                                                                          \
    X(acl_set_permset)                                                                                       \
    X(acl_set_qualifier)                                                                                     \
    X(acl_set_tag_type)                                                                                      \
    X(acl_valid)

PLATAFORMA_TABELA_FUNCOES(FuncoesAcl, Acl, "libacl.so.1", FUNCOES_ACL)

} // namespace

// Every grant starts from a list made of the permission bits; without the
// library there is none, so the grant fails as on a file system without
// access lists, and the other functions are never reached.
extern "C" {

acl_t acl_from_mode(mode_t mode) {
    if (!Acl().carregadas) {
        errno = ENOTSUP;
        return nullptr;
    }
    return Acl().acl_from_mode(mode);
}

int acl_free(void* obj_p) {
    return Acl().acl_free(obj_p);
}

int acl_valid(acl_t acl) {
    return Acl().acl_valid(acl);
}

int acl_create_entry(acl_t* acl_p, acl_entry_t* entry_p) {
    return Acl().acl_create_entry(acl_p, entry_p);
}

int acl_add_perm(acl_permset_t permset_d, acl_perm_t perm) {
    return Acl().acl_add_perm(permset_d, perm);
}

int acl_calc_mask(acl_t* acl_p) {
    return Acl().acl_calc_mask(acl_p);
}

int acl_clear_perms(acl_permset_t permset_d) {
    return Acl().acl_clear_perms(permset_d);
}

int acl_get_permset(acl_entry_t entry_d, acl_permset_t* permset_p) {
    return Acl().acl_get_permset(entry_d, permset_p);
}

int acl_set_permset(acl_entry_t entry_d, acl_permset_t permset_d) {
    return Acl().acl_set_permset(entry_d, permset_d);
}

int acl_set_qualifier(acl_entry_t entry_d, const void* tag_qualifier_p) {
    return Acl().acl_set_qualifier(entry_d, tag_qualifier_p);
}

int acl_set_tag_type(acl_entry_t entry_d, acl_tag_t tag_type) {
    return Acl().acl_set_tag_type(entry_d, tag_type);
}

int acl_set_file(const char* path_p, acl_type_t type, acl_t acl) {
    return Acl().acl_set_file(path_p, type, acl);
}

} // extern "C"
