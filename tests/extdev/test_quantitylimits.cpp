// The table of the 31 quantities: the limits, the two three-wire columns, the two spellings.
#include "quantitylimits.h"

#include <QSet>
#include <QTest>
#include <algorithm>

using namespace tarvik;

namespace {

// One row of the expected table: the indices are positions passed to DisplayQuantityAt, and the
// limits are compared as one list whose order must match the list built in limits().
struct Group {
    const char* name;
    QList<int> indices;
    QList<int> limits; // reset upper, reset lower, clamp upper, clamp lower
    bool emptied;      // in the three-wire scheme
    bool blocks;       // the indicator's save in the three-wire scheme
};

// As the device's documentation groups the quantities.
const QList<Group>& Groups() {
    // The function-local static is built on the first call and returned by reference. Every call
    // in limits_data and limits therefore sees the same table, and a row's position in it is the
    // integer carried in the "group" column.
    static const QList<Group> groups{
        {"phase voltages", {0, 1, 2}, {130, 0, 150, 0}, true, true},
        {"mean, zero-sequence voltage", {26, 29}, {130, 0, 150, 0}, true, false},
        {"currents", {3, 4, 5, 27, 30}, {120, 0, 130, 0}, false, false},
        {"line voltages", {6, 7, 8, 28}, {130, 0, 150, 0}, false, false},
        {"P, Q per phase", {9, 10, 11, 12, 13, 14}, {120, -120, 130, -130}, true, true},
        {"S per phase", {15, 16, 17}, {120, 0, 130, 0}, false, true},
        {"S total", {23}, {120, 0, 130, 0}, false, false},
        {"power factor per phase", {18, 19, 20}, {100, -100, 100, -100}, false, true},
        {"P, Q total", {21, 22}, {120, -120, 130, -130}, false, false},
        {"power factor total", {24}, {100, -100, 100, -100}, false, false},
        {"frequency", {25}, {100, 0, 100, 0}, false, false},
    };
    return groups;
}

} // namespace

class QuantityLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void limits_data() {
        QTest::addColumn<int>("group");
        // Each group becomes one data row named after the group. The row carries only the group's
        // index, which limits() turns back into the Group through Groups().
        for (int g = 0; g < Groups().size(); ++g)
            QTest::newRow(Groups()[g].name) << g;
    }
    void limits() {
        QFETCH(int, group);
        const Group& g = Groups()[group];
        for (int i : g.indices) {
            // Every quantity of the group is checked, so a group such as "currents" checks indices
            // 3, 4, 5, 27 and 30 against the same four limits.
            const DisplayQuantity* q = DisplayQuantityAt(i);
            // A null result means the index is outside the table. QVERIFY ends the row before q is
            // dereferenced.
            QVERIFY(q);
            const SetpointLimits& l = q->limits;
            // The four fields are packed in the same order as Group::limits, so a mismatch prints
            // both whole lists. For "P, Q per phase" the expected list is 120, -120, 130, -130.
            QCOMPARE((QList<int>{l.resetUpper, l.resetLower, l.clampUpper, l.clampLower}),
                     g.limits);
            QCOMPARE(q->emptiedInThreeWire, g.emptied);
            QCOMPARE(q->blocksIndicatorSaveInThreeWire, g.blocks);
        }
    }

    void groupsNameEveryQuantityOnce() {
        QList<int> all;
        for (const Group& g : Groups())
            all += g.indices;
        // After sorting, the list equals 0..DisplayQuantityCount-1 only if every index appears
        // exactly once. A duplicate lengthens the list and a gap leaves a hole, and either one
        // fails the comparison.
        std::sort(all.begin(), all.end());
        QList<int> expected;
        for (int i = 0; i < DisplayQuantityCount; ++i)
            expected << i;
        QCOMPARE(all, expected);
        // The probes -1, 31 and 255 lie just below, just above and far above the valid positions,
        // and each must give null.
        QVERIFY(!DisplayQuantityAt(-1));
        QVERIFY(!DisplayQuantityAt(31));
        QVERIFY(!DisplayQuantityAt(255));
    }

    // The two lists differ only in the power factors, which the indicator's page writes with
    // the Cyrillic "Кр"; the blanks differ too.
    void spellings() {
        const QStringList indication = IndicationQuantityNames();
        const QStringList indicator = IndicatorQuantityNames();
        QCOMPARE(indication.size(), 31);
        // The set drops equal strings, so a size of 31 shows that the indication names are
        // pairwise distinct.
        QCOMPARE(QSet<QString>(indication.begin(), indication.end()).size(), 31);
        QList<int> differing;
        // Every index where the two spellings disagree is collected. The expected list is exactly
        // the three per-phase power factors and the total one.
        for (int i = 0; i < 31; ++i)
            if (indication[i] != indicator[i]) differing << i;
        QCOMPARE(differing, (QList<int>{18, 19, 20, 24}));
        QCOMPARE(indication[18], QStringLiteral("Коэффициент мощности  Kpa"));
        QCOMPARE(indicator[18], QStringLiteral("Коэффициент мощности  Кра"));
        QCOMPARE(indicator[19], QStringLiteral("Коэффициент мощности  Крb"));
        QCOMPARE(indication[24], QStringLiteral("Коэффициент мощности сумм.  Kp"));
        QCOMPARE(indicator[24], QStringLiteral("Коэффициент мощности сумм. Кр"));
        // Entries outside 18–20 and 24 are pinned only in the indication list. The differing check
        // above already makes the indicator list equal at those positions.
        QCOMPARE(indication[0], QStringLiteral("Напряжение  Ua"));
        QCOMPARE(indication[26], QStringLiteral("Напряжение среднее  Uф ср"));
        QCOMPARE(indication[28], QStringLiteral("Напряжение линейное среднее Uл ср"));
        QCOMPARE(indication[29], QStringLiteral("Напряжение нулевой последовательности Uo"));
        QCOMPARE(indication[30], QStringLiteral("Ток нулевой последовательности Io"));
    }
};

// The object is created without a parent, so the caller owns it and must delete it or hand it to
// something that does.
QObject* MakeQuantityLimitsTest() {
    return new QuantityLimitsTest;
}

#include "test_quantitylimits.moc"
