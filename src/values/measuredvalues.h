// The 31 quantities of the measurement block (registers 0..61): what each one is, how it is
// shown, and where it stands on the measurement page. Widget-free, so that the command-line
// reader prints the same quantities with the same formats as the window.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>

namespace tarvik {

// One measured quantity: register pair i of the block is entry i of MeasuredValues().
struct MeasuredValue {
    enum Row {
        Plain, // a phase row, or the only row of its group
        Total, // the mean or total row, under the bevel of its group
        Zero,  // a zero-sequence row, in a box of its own
    };
    const char* edit;  // objectName of its edit on the measurement page
    const char* label; // the caption beside that edit
    quint16 code;      // format code: 3 three decimals, 4 four
    int group;         // position of its box in the page's three-by-three grid, row by row
    Row row;
    const char* key;      // a short ASCII name for files and scripts ("Ua", "Pa", "Kp")
    const char* unit;     // SI symbol, empty for the power factors
    const char* quantity; // what it is, in words
};

const std::array<MeasuredValue, 31>& MeasuredValues();

// The quantity's unit in Cyrillic letters ("В", "Вт", "В·А"); empty for the power factors.
QString RussianUnit(const MeasuredValue& v);

// The 31 values of a measurement block's data bytes.
struct MeasuredSet;
MeasuredSet DecodeMeasuredSet(QByteArrayView block);

// Registers of the measurement block and the length of its function 03 reply (address,
// function, byte count, 124 data bytes, CRC).
inline constexpr quint16 MeasureFirstRegister = 0;
inline constexpr quint16 MeasureRegisterCount = 62;
inline constexpr quint16 MeasureReplyLength = 129;

} // namespace tarvik
