#pragma once

// Splits an H.264 Annex B stream into access units: the payload of one camera image is one access unit
// (every NAL unit of one picture, with the parameter sets before it). Enough for the examples' fixtures;
// a host gets its units from the camera or a demuxer.

#include <cstddef>
#include <vector>

#include <QByteArray>

namespace example {

inline std::vector<QByteArray> splitAccessUnits(const QByteArray& stream)
{
    // Start of every NAL unit (the position of its 00 00 01 start code).
    std::vector<int> starts;
    for (int i = 0; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::vector<QByteArray> units;
    int unitStart = -1;
    bool unitHasPicture = false;
    for (size_t n = 0; n < starts.size(); ++n) {
        const int header = stream.indexOf(char(1), starts[n]) + 1;
        if (header >= stream.size())
            break;
        const int type = stream[header] & 0x1f;
        const bool slice = type == 1 || type == 5;
        // first_mb_in_slice == 0 is coded as a single 1 bit: the slice opens a new picture.
        const bool firstSlice = slice && header + 1 < stream.size() && (stream[header + 1] & 0x80);
        const bool opensUnit = type == 9 || ((type == 6 || type == 7 || type == 8) && unitHasPicture) ||
                               (firstSlice && unitHasPicture);
        if (opensUnit && unitStart >= 0) {
            units.push_back(stream.mid(unitStart, starts[n] - unitStart));
            unitStart = -1;
            unitHasPicture = false;
        }
        if (unitStart < 0)
            unitStart = starts[n];
        unitHasPicture |= slice;
    }
    if (unitStart >= 0)
        units.push_back(stream.mid(unitStart));
    return units;
}

}  // namespace example
