/*
 * EncoderError turns its error code into a message the user can read. toString picks an English
 * source text for each code and marks it with QT_TRANSLATE_NOOP under the context
 * tarn::EncoderError, so Qt's extraction tools collect it. It then translates that text at run
 * time, under the same context, through tr. setAdditionalInfo stores extra detail beside the code.
 */
#include <tarn/encode_parameters.h>

#include <QCoreApplication>
#include <QString>

namespace tarn {

void EncoderError::setAdditionalInfo(const std::string& info)
{
    // Assigning a string to itself is skipped when the argument is the member itself.
    if (&info != &m_additionalInfo)
        m_additionalInfo = info;
}

std::string EncoderError::tr(const char* sourceText, const char* disambiguation, int n)
{
    return QCoreApplication::translate("tarn::EncoderError", sourceText, disambiguation, n).toStdString();
}

// Same as tr: both convert the translated QString to UTF-8 through toStdString.
std::string EncoderError::trUtf8(const char* sourceText, const char* disambiguation, int n)
{
    return QCoreApplication::translate("tarn::EncoderError", sourceText, disambiguation, n).toStdString();
}

std::string EncoderError::toString() const
{
    const char* text = "Unknown Error";
    // Unrecognised codes, including values outside the enumerators, take the default branch and
    // read Unknown Error.
    switch (static_cast<int32_t>(m_code)) {
    case NoError: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "No error."); break;
    case NoSuitableOutputFormat:
        text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Could not find a suitable output format.");
        break;
    case MemoryAllocationError: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Memory allocation error."); break;
    case NoCodecSpecified:
        text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Neither video nor audio codec specified.");
        break;
    case AddStreamFailed:
        text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Could not add audio or video stream.");
        break;
    case InvalidOutputFormatParameters:
        text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Invalid output format parameters.");
        break;
    case OpenCodecsFailed:
        text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Neither video nor audio could be opened.");
        break;
    case OpenFileFailed: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Could not open file for writing."); break;
    case WriteHeaderFailed: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Could not write header."); break;
    case AudioError: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Audio error."); break;
    case AudioOpenFailed: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Audio could not be opened."); break;
    default: text = QT_TRANSLATE_NOOP("tarn::EncoderError", "Unknown Error"); break;
    }
    // An n of -1 asks for no plural form.
    return tr(text, nullptr, -1);
}

}  // namespace tarn
