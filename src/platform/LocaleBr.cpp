#include "platform/LocaleBr.h"

#include <QLocale>
#include <cstring>
#include <locale.h>

namespace plataforma {

namespace {

// The C library's pt_BR locale, opened once for the whole run; the "C" locale
// when pt_BR is not installed on this machine.
class LocaleMensagens {
public:
    LocaleMensagens() : FLocale(::newlocale(LC_ALL_MASK, "pt_BR.UTF-8", locale_t{})) {
        if (FLocale == locale_t{})
            FLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    }
    ~LocaleMensagens() {
        if (FLocale != locale_t{})
            ::freelocale(FLocale);
    }
    LocaleMensagens(const LocaleMensagens&) = delete;
    LocaleMensagens& operator=(const LocaleMensagens&) = delete;

    locale_t Handle() const { return FLocale; }

private:
    locale_t FLocale;
};

locale_t LocaleDasMensagens() {
    static const LocaleMensagens locale;
    return locale.Handle();
}

} // namespace

void AplicaLocaleBr() {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

QString MensagemDoErro(int codigo) {
    // strerror_l answers a text that stays valid until the next call on this
    // thread; it is copied at once.
    return QString::fromUtf8(::strerror_l(codigo, LocaleDasMensagens()));
}

} // namespace plataforma
