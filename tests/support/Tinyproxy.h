#pragma once

#include <QProcess>
#include <QString>

namespace suporte {

// A real tinyproxy on 127.0.0.1 and a free port, with its own configuration
// in the sandbox; with a user name it asks for Basic credentials. Every
// request it forwards carries "Via: 1.1 proxy-teste ...".
class Tinyproxy {
public:
    explicit Tinyproxy(const QString& Usuario = QString(), const QString& Senha = QString());
    ~Tinyproxy();
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    int Porta() const noexcept { return FPorta; }
    static constexpr const char* NomeVia = "proxy-teste";

private:
    QProcess FProcesso;
    int FPorta = 0;
};

} // namespace suporte
