/*
 * Holds process-wide decoding switches in one object that is built on first use. Each getter and
 * setter pair reads or writes one boolean member and has no other effect, so a change is seen only
 * by code that reads the getter afterwards.
 */
#include <tarn/decoder_preferences.h>

namespace tarn {

// pref is defined here with a null value; instance() returns its own local object, not this
// pointer.
DecoderPreferences* DecoderPreferences::pref = nullptr;

DecoderPreferences* DecoderPreferences::instance()
{
    // A function-local static: its one-time construction is thread-safe.
    static DecoderPreferences preferences;
    // Every call returns the address of the same object, which lives until static destruction at
    // exit, so callers must not delete it.
    return &preferences;
}

// The setters only store the flag and notify no one, so code that copied a value earlier keeps the
// old one.
bool DecoderPreferences::isDecodeMJPEGThroughQImage() { return m_decodeMJPEGThroughQImage; }
void DecoderPreferences::decodeMJPEGThroughQImage(bool enabled) { m_decodeMJPEGThroughQImage = enabled; }
bool DecoderPreferences::isUsedMxPEGNative() { return m_useMxPEGNative; }
void DecoderPreferences::useMxPEGNative(bool enabled) { m_useMxPEGNative = enabled; }
bool DecoderPreferences::isLookForNALsH264() { return m_lookForNALsH264; }
void DecoderPreferences::lookForNALsH264(bool enabled) { m_lookForNALsH264 = enabled; }
bool DecoderPreferences::isRemoveLastExtraByteH264() { return m_removeLastExtraByteH264; }
void DecoderPreferences::removeLastExtraByteH264(bool enabled) { m_removeLastExtraByteH264 = enabled; }
bool DecoderPreferences::isRemoveDoubleStartCodesH264() { return m_removeDoubleStartCodesH264; }
void DecoderPreferences::removeDoubleStartCodesH264(bool enabled) { m_removeDoubleStartCodesH264 = enabled; }
bool DecoderPreferences::isSingleThreadedDecoding() { return m_singleThreadedDecoding; }
void DecoderPreferences::singleThreadedDecoding(bool enabled) { m_singleThreadedDecoding = enabled; }
// The names differ in this pair: the getter is isBitRateToleranceAdjustement and the setter is
// adjustBitRateTolerance, and both use m_adjustBitRateTolerance.
bool DecoderPreferences::isBitRateToleranceAdjustement() { return m_adjustBitRateTolerance; }
void DecoderPreferences::adjustBitRateTolerance(bool enabled) { m_adjustBitRateTolerance = enabled; }
// The three JPEG 2000 getters drop the is prefix used elsewhere, and display_atoms maps to
// m_jpeg2000displayAtoms.
bool DecoderPreferences::jpeg2000passthrough() { return m_jpeg2000passthrough; }
void DecoderPreferences::setJpeg2000passthrough(bool enabled) { m_jpeg2000passthrough = enabled; }
bool DecoderPreferences::jpeg2000codestream() { return m_jpeg2000codestream; }
void DecoderPreferences::setJpeg2000codestream(bool enabled) { m_jpeg2000codestream = enabled; }
bool DecoderPreferences::jpeg2000display_atoms() { return m_jpeg2000displayAtoms; }
void DecoderPreferences::setJpeg2000display_atoms(bool enabled) { m_jpeg2000displayAtoms = enabled; }

// Only this getter and isDumpImagesEnabled are const, so only they can be called through a const
// reference.
bool DecoderPreferences::useFFMPEGEncodeAvInterleavedWriteFrame() const
{
    return m_useFFMPEGEncodeAvInterleavedWriteFrame;
}
void DecoderPreferences::setUseFFMPEGEncodeAvInterleavedWriteFrame(bool enabled)
{
    m_useFFMPEGEncodeAvInterleavedWriteFrame = enabled;
}

bool DecoderPreferences::isDumpImagesEnabled() const { return m_dumpImagesEnabled; }
void DecoderPreferences::setDumpImagesEnabled(bool enabled) { m_dumpImagesEnabled = enabled; }
bool DecoderPreferences::isIMVDewarperEnabled() { return m_IMVDewarperEnabled; }
void DecoderPreferences::setIMVDewarperEnabled(bool enabled) { m_IMVDewarperEnabled = enabled; }

// This setter and the timing one carry a Use prefix that their getters lack, but each still maps
// to one member.
bool DecoderPreferences::isTemporaryQimageForIMVDewarperEnabled() { return m_temporaryQimageForIMVDewarper; }
void DecoderPreferences::setUseTemporaryQimageForIMVDewarperEnabled(bool enabled)
{
    m_temporaryQimageForIMVDewarper = enabled;
}
bool DecoderPreferences::isTimingForIMVDewarperEnabled() { return m_timingForIMVDewarper; }
void DecoderPreferences::setUseTimingForIMVDewarperEnabled(bool enabled) { m_timingForIMVDewarper = enabled; }
bool DecoderPreferences::isCheckImageForIMVDewarperEnabled() { return m_checkImageForIMVDewarper; }
void DecoderPreferences::setCheckImageForIMVDewarperEnabled(bool enabled) { m_checkImageForIMVDewarper = enabled; }

}  // namespace tarn
