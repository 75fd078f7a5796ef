#pragma once

#include <cstdint>

namespace tarncodecs::_private {

class Adv601Stream;
class htable;

/// Decodes exactly `count` levels of one block into `levels` (raster order) from the stream, with the
/// table selection made by htable::switch_htable for `model`. err receives 0 or the error code; after
/// an error the levels produced so far stay and the stream stands where the failing read left it.
/// A model other than 0 and 1 sets MODELLER_ERROR and prints "demodel_block error: model = %d\n".
void demodel_block(uint32_t model, int16_t* levels, uint32_t count, Adv601Stream& stream,
                   const htable& tables, uint32_t& err);

/// The inverse of demodel_block: codes `count` levels with the table selected for `model` (htable built
/// for coding) through the stream's writer half. Zeros become runs; levels outside every escape range
/// print "encode_bipolar_value() error\n" and set MODELLER_ERROR. Another model prints
/// "model_block error: model = %d\n" and sets MODELLER_ERROR.
void model_block(uint32_t model, const int16_t* levels, uint32_t count, Adv601Stream& stream,
                 const htable& tables, uint32_t& err);

/// Writes one model 0 level (non-zero, -35067..35067 as an int; 16-bit levels above 32767 are written
/// as their wrapped negative values) as its symbol and extra bits. False (message printed) when the
/// level is 0 or out of range.
bool encode_bipolar_value(int level, Adv601Stream& stream, const htable& tables);

}  // namespace tarncodecs::_private
