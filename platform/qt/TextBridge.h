#pragma once
// The one pair of helpers between the core's UTF-8 text with CR LF line
// breaks and the widgets' QString with "\n".

#include <QString>
#include <string>

namespace harvelle::ui {

inline QString ToQ(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

inline std::string FromQ(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar(0x2029), QChar('\n'));  // paragraph separators of rich text widgets
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s.toStdString();
}

}  // namespace harvelle::ui
