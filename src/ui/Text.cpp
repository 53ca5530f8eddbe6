/*
 * Both directions rest on one strict decode: toQt() and isUtf8() ask it whether the bytes are
 * UTF-8, and toBytes() puts the earlier bytes to the same test to choose the encoding it writes.
 */
#include "Text.h"

#include <QStringDecoder>

namespace tess::ui {

namespace {

// Decodes strictly: the byte-order mark is kept as a character, so that it is written back.
bool decodeUtf8(const std::string& bytes, QString& out) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    out = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

bool fitsLatin1(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

}  // namespace

bool isUtf8(const std::string& bytes) {
    QString ignored;
    return decodeUtf8(bytes, ignored);
}

QString toQt(const std::string& bytes) {
    QString s;
    if (decodeUtf8(bytes, s)) return s;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QString& text, const std::string& before) {
    if (!before.empty() && toQt(before) == text) return before;
    // With "Ma\xDF" before, the changed text "Maße" goes out as Latin-1; add a € (0x20AC, above
    // 0xFF) and the whole text becomes UTF-8. An empty `before` also gives UTF-8.
    const QByteArray b =
        (!before.empty() && !isUtf8(before) && fitsLatin1(text)) ? text.toLatin1() : text.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace tess::ui
