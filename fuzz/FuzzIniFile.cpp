// "Options.ini" of any bytes: reading never fails, writing what was read and
// reading it back gives the same file, and a value written under a key made
// from the input reads back unchanged.
#include "FuzzSupport.h"

#include "common/IniFile.h"

namespace
{

// A key name the file can hold: what a program of ours would write.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name != name.trimmed() || name.startsWith(u'[') || name.startsWith(u';')
        || name.startsWith(QChar(0xFEFF)))
        return false;
    for (QChar c : name)
        if (c == u'=' || c == u'\r' || c == u'\n' || c == u']' || c == QChar(0xFFFD))
            return false;
    return true;
}

bool IsPlainValue(const QString& value)
{
    // A line break in a value is flattened on purpose (writeString).
    return !value.contains(u'\r') && !value.contains(QChar(0xFFFD));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    TIniFile ini;
    ini.parse(bytes);
    const QByteArray saved = ini.toBytes();
    TIniFile again;
    again.parse(saved);
    Require(again.toBytes() == saved, QStringLiteral("write then read back changes the file"));

    // Section, key and value from the input: "section\nkey\nvalue".
    const QStringList parts = QString::fromUtf8(bytes.left(512)).split(u'\n');
    if (parts.size() >= 3 && IsPlainName(parts[0]) && IsPlainName(parts[1]) && IsPlainValue(parts[2])) {
        ini.writeString(parts[0], parts[1], parts[2]);
        TIniFile written;
        written.parse(ini.toBytes());
        Require(written.readString(parts[0], parts[1], QStringLiteral("<none>")) == parts[2],
            QStringLiteral("written value does not read back"));
    }
    return 0;
}
