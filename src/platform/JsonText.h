#pragma once

#include <QByteArray>
#include <QJsonDocument>

namespace platform::JsonText {

// The document as JSON text that reads back as it was. The toolkit's reader
// drops a U+FEFF that starts a string (or a key), taking it for a byte-order
// mark; written as the escape "\ufeff" it is kept.
QByteArray written(const QJsonDocument& document, QJsonDocument::JsonFormat format);

} // namespace platform::JsonText
