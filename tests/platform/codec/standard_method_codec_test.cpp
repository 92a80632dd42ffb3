/*
 * Checks the binary codec for encodable values, method calls and reply envelopes. Each value is
 * one type byte and its payload; sizes and counts use a variable-length prefix, numbers are
 * little-endian, and doubles and typed lists are padded to their alignment counted from the start
 * of the whole message. Decoding is strict: cut, unknown, badly encoded, over-nested or trailing
 * input throws CodecError, while decodeMethodName reports failure as an empty optional.
 */
#include "platform/codec/standard_method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace formloom::platform;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

EncodableValue decode(const QByteArray& bytes)
{
    return StandardMethodCodec::decodeMessage(bytes);
}

} // namespace

TEST(StandardMethodCodec, WritesTheBinaryLayoutOfEachKind)
{
    struct Case {
        const char* name;
        EncodableValue value;
        const char* bytes;
    };
    // Text size counts UTF-8 bytes, so "hé" has size 3. The double's tag is at offset 0, so 7
    // padding bytes move its payload to offset 8. Typed lists pad after their count: int32 and
    // float32 data start at offset 4 after 2 padding bytes, int64 and float64 data at 8 after 6,
    // and the empty float64 list still gets its padding. Lists and maps write the count, then each
    // element with its own tag, a map giving key then value.
    const Case cases[] = {
        {"null", EncodableValue(), "00"},
        {"true", true, "01"},
        {"false", false, "02"},
        {"int32", int32_t(-2), "03feffffff"},
        {"int64", int64_t(1), "040100000000000000"},
        // The double starts at a multiple of 8 from the message start.
        {"double", 1.0,
         "06"
         "00000000000000"
         "000000000000f03f"},
        {"text", QStringLiteral("hé"),
         "0703"
         "68c3a9"},
        {"bytes", QByteArray("\x01\x02", 2),
         "0802"
         "0102"},
        {"int32 list", std::vector<int32_t>{1},
         "0901"
         "0000"
         "01000000"},
        {"int64 list", std::vector<int64_t>{-1},
         "0a01"
         "000000000000"
         "ffffffffffffffff"},
        {"float32 list", std::vector<float>{1.0f},
         "0e01"
         "0000"
         "0000803f"},
        {"float64 list", std::vector<double>{},
         "0b00"
         "000000000000"},
        {"list", EncodableList{int32_t(1), EncodableValue()},
         "0c02"
         "0301000000"
         "00"},
        {"map", EncodableMap{{"a", int32_t(1)}},
         "0d01"
         "070161"
         "0301000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardMethodCodec::encodeMessage(c.value).toHex(), QByteArray(c.bytes)) << c.name;
}

// Sizes 0 to 253 take one byte. From 254 to 65535 a 0xfe marker is followed by two little-endian
// bytes (254 gives fe fe 00); beyond that a 0xff marker is followed by four (65536 gives ff 00 00
// 01 00).
TEST(StandardMethodCodec, SizesTakeOneThreeOrFiveBytes)
{
    EXPECT_EQ(StandardMethodCodec::encodeMessage(QByteArray(253, 'x')).left(2).toHex(), "08fd");
    EXPECT_EQ(StandardMethodCodec::encodeMessage(QByteArray(254, 'x')).left(4).toHex(), "08fefe00");
    EXPECT_EQ(StandardMethodCodec::encodeMessage(QByteArray(65535, 'x')).left(4).toHex(), "08feffff");
    EXPECT_EQ(StandardMethodCodec::encodeMessage(QByteArray(65536, 'x')).left(6).toHex(), "08ff00000100");
}

// Decoded values compare kind as well as number, so int32 5, int64 5 and 5.0 have to stay apart.
// NaN is left out of the list because it never equals itself; it and the sign of -0.0 are checked
// directly below.
TEST(StandardMethodCodec, RoundTripKeepsKindsApart)
{
    EncodableMap nested{{"layers", EncodableList{EncodableMap{{"id", int64_t(1) << 40}, {"visible", true}}}},
                        {int32_t(7), QStringLiteral("integer key")},
                        {"bytes", QByteArray("\x00\xff\x10", 3)}};
    const EncodableValue values[] = {
        EncodableValue(),
        int32_t(5),
        int64_t(5),
        5.0,
        -0.0,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int64_t>::max(),
        QString(),
        QStringLiteral("Zürich \U0001F5FA C:\\Data\\Ærø.kvx"),
        QByteArray(),
        QByteArray(300, '\x7f'),
        std::vector<int32_t>{1, -2, 3},
        std::vector<int64_t>{int64_t(1) << 33},
        std::vector<float>{0.5f, -1.25f},
        std::vector<double>{3.25, -1e300},
        EncodableList{},
        EncodableList{int32_t(1), int64_t(1), 1.0, EncodableList{EncodableList{}}, EncodableMap{}},
        EncodableMap{},
        nested,
    };
    for (const EncodableValue& value : values) {
        const QByteArray bytes = StandardMethodCodec::encodeMessage(value);
        EXPECT_EQ(decode(bytes), value) << bytes.toHex().constData();
    }
    // Same number, three kinds: each comes back as the kind it went in.
    EXPECT_TRUE(decode(StandardMethodCodec::encodeMessage(int32_t(5))).is<int32_t>());
    EXPECT_TRUE(decode(StandardMethodCodec::encodeMessage(int64_t(5))).is<int64_t>());
    EXPECT_TRUE(decode(StandardMethodCodec::encodeMessage(5.0)).is<double>());
    EXPECT_TRUE(std::signbit(*decode(StandardMethodCodec::encodeMessage(-0.0)).get<double>()));
    EXPECT_TRUE(std::isnan(*decode(StandardMethodCodec::encodeMessage(std::nan(""))).get<double>()));
}

TEST(StandardMethodCodec, AlignmentCountsFromTheMessageStart)
{
    // Inside a list the double sits after 3 bytes (type, size, type) and gets 5 bytes of padding.
    const EncodableValue value = EncodableList{2.5, std::vector<int32_t>{9}};
    // The int32 list that follows has its tag at offset 16 and count at 17, so 2 padding bytes
    // bring its data to offset 20.
    const QByteArray bytes = StandardMethodCodec::encodeMessage(value);
    EXPECT_EQ(bytes.toHex(), QByteArray("0c02"
                                        "06"
                                        "0000000000"
                                        "0000000000000440"
                                        "0901"
                                        "0000"
                                        "09000000"));
    EXPECT_EQ(decode(bytes), value);
}

// A call is the name as a text value followed by the arguments as one value. A success envelope is
// a 0 byte and the result; an error is a 1 byte, then code, message and details.
TEST(StandardMethodCodec, MethodCallsAndEnvelopes)
{
    const MethodCall call{QStringLiteral("setViewport"),
                          EncodableMap{{"zoom", 2.0}, {"panX", int32_t(3)}, {"viewportWidth", int64_t(800)}}};
    const MethodCall back = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    EXPECT_EQ(back.method, call.method);
    EXPECT_EQ(back.arguments, call.arguments);
    // Empty arguments are written as a null, so the bytes are the text tag, length 10, the name
    // and a final 00.
    EXPECT_EQ(StandardMethodCodec::encodeMethodCall({QStringLiteral("initialize"), {}}).toHex(),
              QByteArray("070a") + QByteArray("initialize").toHex() + "00");

    const MethodResponse success =
        StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(int64_t(3)));
    ASSERT_TRUE(success.isSuccess());
    EXPECT_EQ(success.value, EncodableValue(int64_t(3)));

    const QByteArray errorBytes =
        StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("INVALID_DATA"), QStringLiteral("Bad."));
    EXPECT_EQ(errorBytes.toHex(), QByteArray("01"
                                             "070c") +
                                      QByteArray("INVALID_DATA").toHex() + "0704" + QByteArray("Bad.").toHex() + "00");
    const MethodResponse error = StandardMethodCodec::decodeEnvelope(errorBytes);
    ASSERT_TRUE(error.isError());
    EXPECT_EQ(error.errorCode, QStringLiteral("INVALID_DATA"));
    EXPECT_EQ(error.errorMessage, QStringLiteral("Bad."));

    // An empty reply is read as not implemented rather than refused.
    EXPECT_TRUE(StandardMethodCodec::decodeEnvelope(QByteArray()).isNotImplemented());
    // Details sent by another end are read past and dropped; a null message reads as empty.
    const MethodResponse withDetails = StandardMethodCodec::decodeEnvelope(hex("01"
                                                                               "070158"
                                                                               "00"
                                                                               "0c0100"));
    ASSERT_TRUE(withDetails.isError());
    EXPECT_EQ(withDetails.errorCode, QStringLiteral("X"));
    EXPECT_TRUE(withDetails.errorMessage.isEmpty());
}

TEST(StandardMethodCodec, RefusesMalformedMessages)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // One list more than the decoder accepts, each holding the next.
    QByteArray deep = hex("0c01").repeated(StandardMethodCodec::kMaxNesting + 1) + hex("00");
    // Declared lengths and counts are checked against the bytes left, so a huge list, map or typed
    // list fails with CodecError, as does a map whose key has no value; a complete null followed
    // by any further byte counts as trailing input.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"unknown type", hex("05")},
        {"custom type", hex("80")},
        {"cut int32", hex("030100")},
        {"cut int64", hex("04010000000000")},
        {"cut double padding", hex("060000")},
        {"cut size prefix", hex("08fe01")},
        {"text longer than message", hex("07056869")},
        {"text not UTF-8", hex("0702c328")},
        {"text with surrogate", hex("0703eda080")},
        {"overlong UTF-8", hex("0702c0af")},
        {"bytes longer than message", hex("08ffffffff7f00")},
        {"huge list", hex("0cffffffffff")},
        {"huge map", hex("0dffffffff0f0000")},
        {"map with key only", hex("0d0100")},
        {"huge int64 list", hex("0affffffff1f000000")},
        {"cut typed list", hex("0902000001000000")},
        {"trailing bytes", hex("0000")},
        {"nested too deeply", deep},
    };
    for (const Case& c : cases)
        EXPECT_THROW(decode(c.bytes), CodecError) << c.name;
}

// Exactly kMaxNesting lists, each holding the next with a null innermost, still decode; one more
// level is refused in the test above.
TEST(StandardMethodCodec, AcceptsNestingUpToTheLimit)
{
    const QByteArray bytes = hex("0c01").repeated(StandardMethodCodec::kMaxNesting) + hex("00");
    EXPECT_NO_THROW(decode(bytes));
}

TEST(StandardMethodCodec, RefusesMalformedCallsAndEnvelopes)
{
    // The last call is a full name and null arguments followed by one extra byte, which is refused
    // as trailing input.
    const QByteArray calls[] = {
        hex("0301000000"
            "00"),     // name not a text
        hex("0701"),   // name cut
        hex("070178"), // arguments missing
        hex("070178"
            "00"
            "00"),
    };
    for (const QByteArray& bytes : calls)
        EXPECT_THROW(StandardMethodCodec::decodeMethodCall(bytes), CodecError) << bytes.toHex().constData();

    // An error envelope needs a text code, a text or null message and a details value; a success
    // needs a result and nothing after it.
    const QByteArray envelopes[] = {
        hex("02"
            "00"), // unknown kind
        hex("00"), // success without a result
        hex("00"
            "00"
            "00"), // trailing bytes
        hex("01"
            "0301000000"
            "00"
            "00"), // code not a text
        hex("01"
            "070158"
            "01"
            "00"), // message neither text nor null
        hex("01"
            "070158"
            "00"), // details missing
    };
    for (const QByteArray& bytes : envelopes)
        EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes), CodecError) << bytes.toHex().constData();
}

// The name "loadData" ends at byte 10 (tag, length, 8 bytes of text), so the first 12 bytes are
// enough, while the first 5 bytes cut the name and fail.
TEST(StandardMethodCodec, ReadsTheMethodNameAloneWithoutTheArguments)
{
    const QByteArray call = StandardMethodCodec::encodeMethodCall({QStringLiteral("loadData"), QByteArray(300, 'x')});
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(call), QStringLiteral("loadData"));
    // The arguments are not looked at: a call cut short after its name still gives the name.
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(call.left(12)), QStringLiteral("loadData"));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Refusals come back as std::nullopt, not as a thrown CodecError.
    const Case refused[] = {
        {"nothing", QByteArray()},
        {"a name cut short", call.left(5)},
        {"a name that is not a text", hex("0305000000")},
        {"a name that is not UTF-8", hex("0702c328")},
    };
    for (const Case& c : refused)
        EXPECT_EQ(StandardMethodCodec::decodeMethodName(c.bytes), std::nullopt) << c.name;
}
