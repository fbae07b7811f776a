#pragma once

#include <QApplication>
#include <QString>
#include <QTest>

// The main of a Qt Test binary: one class per binary, so that CTest runs the classes side by side.
// The application carries the program's name, as in the program.
#define TAVORIN_QTEST_MAIN(Class)                                                                  \
    int main(int argc, char** argv) {                                                              \
        QApplication application(argc, argv);                                                      \
        QApplication::setApplicationName(QStringLiteral("Tavorin"));                               \
        Class test;                                                                                \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
