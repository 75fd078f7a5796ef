/*
 * Checks DecoderError as a value type: the fixed message for each known code and a numbered
 * fallback for any other code, copying and reset, the calls through ErrorInterface, lookup of
 * every message through the QTranslator installed on QCoreApplication, and registration as a Qt
 * meta type. RecordingTranslator answers only in its own context and records the arguments of the
 * last lookup. The translator test removes its translator before it ends, so the other tests see
 * untranslated source text.
 */
#include <tarn/decoder_error.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QTranslator>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

using tarn::DecoderError;

TEST(DecoderError, MessagesOfEveryCode)
{
    // Codes 0 to 4 have fixed texts. The codes 5, 7 and the uint32 maximum show that any other
    // code falls back to "Decoder error N", with N printed unsigned, so 4294967295 is never shown
    // as -1.
    const struct {
        uint32_t code;
        const char* message;
    } cases[] = {
        {0, "No error."},
        {1, "Decoding failed."},
        {2, "Connection error"},
        {3, "Memory allocation error"},
        {4, "Unknown exception"},
        {5, "Decoder error 5"},
        {7, "Decoder error 7"},
        {4294967295u, "Decoder error 4294967295"},
    };
    for (const auto& c : cases) {
        const DecoderError error(c.code);
        EXPECT_EQ(error.toString(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(error.errorId(), c.code);
        // hasError is expected to mean exactly "code is nonzero", so the unnamed codes also count
        // as errors.
        EXPECT_EQ(error.hasError(), c.code != 0) << c.code;
    }
}

TEST(DecoderError, DefaultCopyAndReset)
{
    DecoderError error;
    EXPECT_EQ(error.errorId(), 0u);
    EXPECT_FALSE(error.hasError());

    // MemoryAllocationError is expected to be code 3, the same number the table above maps to its
    // message.
    error.setErrorId(DecoderError::MemoryAllocationError);
    const DecoderError copy(error);
    EXPECT_EQ(copy.errorId(), 3u);
    DecoderError assigned;
    assigned = copy;
    EXPECT_EQ(assigned.errorId(), 3u);

    // Resetting the original must leave the copy at 3, so a copy keeps its own code and does not
    // share it.
    error.reset();
    EXPECT_EQ(error.errorId(), 0u);
    EXPECT_FALSE(error.hasError());
    EXPECT_EQ(copy.errorId(), 3u);

    // Through the abstract interface.
    tarn::ErrorInterface& base = assigned;
    EXPECT_TRUE(base.hasError());
    EXPECT_EQ(base.toString(), QStringLiteral("Memory allocation error"));
    // reset is called through the base reference, so it must clear the DecoderError object itself.
    base.reset();
    EXPECT_FALSE(base.hasError());
}

// Answers for the context "tarn::DecoderError" only, and records what it was asked.
class RecordingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        // These are recorded before the context check, so a lookup from any other context still
        // leaves its arguments here.
        lastContext = context;
        lastDisambiguation = disambiguation;
        lastN = n;
        if (QByteArray(context) != "tarn::DecoderError")
            return QString();
        if (QByteArray(sourceText) == "Decoding failed.")
            return QStringLiteral("Dekodierung fehlgeschlagen.");
        if (QByteArray(sourceText) == "Decoder error %1")
            return QStringLiteral("Dekoderfehler %1");
        return QString();
    }
    bool isEmpty() const override { return false; }

    // These are mutable because translate is const but must record every call.
    mutable QByteArray lastContext;
    mutable const char* lastDisambiguation = "unset";
    mutable int lastN = 0;
};

TEST(DecoderError, MessagesGoThroughTheInstalledTranslator)
{
    RecordingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));

    // The lookup for code 1 is expected to use context "tarn::DecoderError", no disambiguation and
    // n of -1. These are the defaults a plain tr call passes.
    EXPECT_EQ(DecoderError(1).toString(), QStringLiteral("Dekodierung fehlgeschlagen."));
    EXPECT_EQ(translator.lastContext, QByteArray("tarn::DecoderError"));
    EXPECT_EQ(translator.lastDisambiguation, nullptr);
    EXPECT_EQ(translator.lastN, -1);
    // Code 9 goes through the "Decoder error %1" source text, so the number is substituted after
    // translation and appears in the translated string.
    EXPECT_EQ(DecoderError(9).toString(), QStringLiteral("Dekoderfehler 9"));
    // No translation offered: the source text.
    EXPECT_EQ(DecoderError(3).toString(), QStringLiteral("Memory allocation error"));

    // The translator is a local, so it is removed before it is destroyed. After that, the source
    // text comes back.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(DecoderError(1).toString(), QStringLiteral("Decoding failed."));
}

TEST(DecoderError, IsAMetaTypeThatCopiesItsCode)
{
    const int id = qMetaTypeId<DecoderError>();
    // The qualified name is how Qt finds the type for queued signal arguments, which the worker
    // thread test uses.
    EXPECT_STREQ(QMetaType::typeName(id), "tarn::DecoderError");
    const QVariant value = QVariant::fromValue(DecoderError(4));
    EXPECT_EQ(value.value<DecoderError>().errorId(), 4u);
}

}  // namespace
