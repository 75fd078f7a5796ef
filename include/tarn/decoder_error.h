#pragma once

#include <cstdint>

#include <QMetaType>
#include <QString>

#include <tarn/export.h>

namespace tarn {

/// An error value that can describe itself. Implementations are small value classes; any thread may use
/// its own copy.
class TARN_CODECS_EXPORT ErrorInterface {
public:
    virtual ~ErrorInterface();
    /// The error's message, translated for the application's current language.
    virtual QString toString() const = 0;
    /// The numeric error code; 0 means no error.
    virtual uint32_t errorId() const = 0;
    /// Back to "no error".
    virtual void reset() = 0;
    /// Whether the value describes an error.
    virtual bool hasError() const = 0;
};

/// The reason a DecoderWorker gives with its `error` signal. A copyable value holding one code.
///
/// Codes and messages (translation context "tarn::DecoderError"):
/// | code | message                      | set by the worker when                               |
/// |------|------------------------------|------------------------------------------------------|
/// | 0    | "No error."                  | the image decoded                                    |
/// | 1    | "Decoding failed."           | any failure without an exception, or after a standard exception |
/// | 2    | "Connection error"           | never set by the library                             |
/// | 3    | "Memory allocation error"    | std::bad_alloc while decoding                        |
/// | 4    | "Unknown exception"          | an exception of any other type                       |
/// | n    | "Decoder error n"            | never set by the library                             |
class TARN_CODECS_EXPORT DecoderError : public ErrorInterface {
public:
    /// The codes of the table above.
    enum Code : uint32_t {
        NoError = 0,
        DecodingFailed = 1,
        ConnectionError = 2,
        MemoryAllocationError = 3,
        UnknownException = 4,
    };

    /// No error (code 0).
    DecoderError() = default;
    /// Holds `code`; any value is accepted (values outside Code print as "Decoder error n").
    explicit DecoderError(uint32_t code) : m_code(code) {}
    DecoderError(const DecoderError&) = default;             ///< copies the code
    DecoderError& operator=(const DecoderError&) = default;  ///< copies the code
    ~DecoderError() override;

    /// The message of the table above, through QCoreApplication::translate (no disambiguation, n = -1).
    QString toString() const override;
    uint32_t errorId() const override { return m_code; }
    void reset() override { m_code = NoError; }
    bool hasError() const override { return m_code != NoError; }

    /// Replaces the code; any value is accepted.
    void setErrorId(uint32_t code) { m_code = code; }

private:
    uint32_t m_code = NoError;
};

}  // namespace tarn

Q_DECLARE_METATYPE(tarn::DecoderError)
