// Qt 5.15's JSON parser leaks the value of a duplicated key when that value is an object or an
// array, so every such input would be reported as a leak of the scene-file reader. The parser's
// own frames cannot be named in a suppression (Qt is built without frame pointers, and its
// internal functions carry no symbols), so the scene fuzzers link their calls to
// QJsonDocument::fromJson through this wrapper instead (ld --wrap): what the parser allocates is
// not leak-checked, and everything else, the reader's use of the document included, still is.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sanitizer/lsan_interface.h>

QJsonDocument realFromJson(const QByteArray &json, QJsonParseError *error)
    __asm__("__real__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");
QJsonDocument fromJsonUnchecked(const QByteArray &json, QJsonParseError *error)
    __asm__("__wrap__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");

QJsonDocument fromJsonUnchecked(const QByteArray &json, QJsonParseError *error)
{
    __lsan::ScopedDisabler qtParser;
    return realFromJson(json, error);
}
