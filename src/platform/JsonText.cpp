#include "platform/JsonText.h"

namespace platform::JsonText {

QByteArray written(const QJsonDocument& document, QJsonDocument::JsonFormat format)
{
    // In the toolkit's UTF-8 these bytes are U+FEFF and nothing else, and
    // outside strings it writes only ASCII.
    return document.toJson(format).replace("\xEF\xBB\xBF", "\\ufeff");
}

} // namespace platform::JsonText
