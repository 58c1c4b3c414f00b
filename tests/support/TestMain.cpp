// Test entry: every test process gets a private sandbox (registry store, XDG
// folders, temporary folder) under a fresh folder, and a QApplication on the
// platform named by QT_QPA_PLATFORM (offscreen under CTest), in the font the
// program shows its windows in.
#include "support/Sandbox.h"
#include "ui/OrvJanelas.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    suporte::Sandbox::Prepara();
    QApplication app(argc, argv);
    UsaFonteTahoma();
    return RUN_ALL_TESTS();
}
