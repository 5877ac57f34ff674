#pragma once
// The backend's texts are UTF-8; Qt's are QString.

#include <QString>
#include <string>

namespace tk::detail {

inline QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace tk::detail
