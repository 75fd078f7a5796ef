#pragma once

#include <tarn/export.h>

namespace tarn {

/// Process-wide decoder and encoder switches that a host sets once (typically from its own
/// configuration) and reads back. The record only stores them: no decoding or encoding path of this
/// library reads them, so decoding and encoding results do not depend on them.
///
/// Reached through instance(). The getter and setter names are part of the exported interface and do
/// not follow one pattern. Threads: instance() may be called from any thread (the first call constructs
/// the record exactly once); the switches are plain bools without a lock, so a host that changes them
/// while other threads read them must order that itself.
class TARN_CODECS_EXPORT DecoderPreferences {
public:
    /// The one process-wide record, constructed with the defaults on the first call. Never null.
    static DecoderPreferences* instance();

    /// Not set by the library; stays null unless a host assigns it.
    static DecoderPreferences* pref;

    bool isDecodeMJPEGThroughQImage();  ///< default false
    void decodeMJPEGThroughQImage(bool enabled);  ///< sets what isDecodeMJPEGThroughQImage() returns
    bool isUsedMxPEGNative();  ///< default false
    void useMxPEGNative(bool enabled);  ///< sets what isUsedMxPEGNative() returns
    bool isLookForNALsH264();  ///< default false
    void lookForNALsH264(bool enabled);  ///< sets what isLookForNALsH264() returns
    bool isRemoveLastExtraByteH264();  ///< default true
    void removeLastExtraByteH264(bool enabled);  ///< sets what isRemoveLastExtraByteH264() returns
    bool isRemoveDoubleStartCodesH264();  ///< default true
    void removeDoubleStartCodesH264(bool enabled);  ///< sets what isRemoveDoubleStartCodesH264() returns
    bool isSingleThreadedDecoding();  ///< default false
    void singleThreadedDecoding(bool enabled);  ///< sets what isSingleThreadedDecoding() returns
    bool isBitRateToleranceAdjustement();  ///< default true
    void adjustBitRateTolerance(bool enabled);  ///< sets what isBitRateToleranceAdjustement() returns
    bool jpeg2000passthrough();  ///< default true
    void setJpeg2000passthrough(bool enabled);  ///< sets what jpeg2000passthrough() returns
    bool jpeg2000codestream();  ///< default false
    void setJpeg2000codestream(bool enabled);  ///< sets what jpeg2000codestream() returns
    bool jpeg2000display_atoms();  ///< default false
    void setJpeg2000display_atoms(bool enabled);  ///< sets what jpeg2000display_atoms() returns
    bool useFFMPEGEncodeAvInterleavedWriteFrame() const;  ///< default false
    void setUseFFMPEGEncodeAvInterleavedWriteFrame(bool enabled);  ///< sets what useFFMPEGEncodeAvInterleavedWriteFrame() returns
    bool isDumpImagesEnabled() const;  ///< default false
    void setDumpImagesEnabled(bool enabled);  ///< sets what isDumpImagesEnabled() returns
    bool isIMVDewarperEnabled();  ///< default false
    void setIMVDewarperEnabled(bool enabled);  ///< sets what isIMVDewarperEnabled() returns
    bool isTemporaryQimageForIMVDewarperEnabled();  ///< default false
    void setUseTemporaryQimageForIMVDewarperEnabled(bool enabled);  ///< sets what isTemporaryQimageForIMVDewarperEnabled() returns
    bool isTimingForIMVDewarperEnabled();  ///< default false
    void setUseTimingForIMVDewarperEnabled(bool enabled);  ///< sets what isTimingForIMVDewarperEnabled() returns
    bool isCheckImageForIMVDewarperEnabled();  ///< default false
    void setCheckImageForIMVDewarperEnabled(bool enabled);  ///< sets what isCheckImageForIMVDewarperEnabled() returns

    // Copy and move assignment (implicit) copy all sixteen switches.

private:
    DecoderPreferences() = default;

    // The order of the switches is the layout of the exported class.
    bool m_decodeMJPEGThroughQImage = false;
    bool m_useMxPEGNative = false;
    bool m_lookForNALsH264 = false;
    bool m_removeLastExtraByteH264 = true;
    bool m_removeDoubleStartCodesH264 = true;
    bool m_singleThreadedDecoding = false;
    bool m_adjustBitRateTolerance = true;
    bool m_jpeg2000passthrough = true;
    bool m_jpeg2000codestream = false;
    bool m_jpeg2000displayAtoms = false;
    bool m_useFFMPEGEncodeAvInterleavedWriteFrame = false;
    bool m_dumpImagesEnabled = false;
    bool m_IMVDewarperEnabled = false;
    bool m_temporaryQimageForIMVDewarper = false;
    bool m_timingForIMVDewarper = false;
    bool m_checkImageForIMVDewarper = false;
};

}  // namespace tarn
