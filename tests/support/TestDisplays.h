#pragma once

#include <QSize>
#include <QtTest>

// The two screens every screen is tried on: the smallest a till has, and a
// large one. Adds the "display" column and a row for each.
inline void addDisplayRows()
{
    QTest::addColumn<QSize>("display");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
}
