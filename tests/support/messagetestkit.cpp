#include "messagetestkit.h"

#include "spawnedtool.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

namespace MessageTestKit {

QByteArrayList RecordingManager::names() const
{
    QByteArrayList list;
    for (const Entry& e : entries)
        list << e.name;
    return list;
}

void RecordingManager::add(const QGuid& iid, const char* name, IfIoAllocator* allocator)
{
    entries.push_back({ iid, QByteArray(name), std::unique_ptr<IfIoAllocator>(allocator) });
}

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // Spawned rather than forked by QProcess: the tests run tools while their own threads run (see
    // spawnedtool.h).
    const hux_test::SpawnedRun run = hux_test::runSpawned(program, arguments, timeoutMs);
    ToolResult result;
    result.started = run.started;
    result.finished = run.finished;
    if (!result.finished)
        return result;
    result.exitStatus = run.crashed ? QProcess::CrashExit : QProcess::NormalExit;
    result.exitCode = run.exitCode;
    result.output = run.output;
    result.errors = run.errors;
    return result;
}

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

ToolResult runOnFile(const QString& program, QStringList arguments, const QByteArray& text, int timeoutMs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("input");
    if (!dir.isValid() || !writeFile(path, text))
        return ToolResult();
    arguments << path;
    return runTool(program, arguments, timeoutMs);
}

ToolResult runXmllint(const QList<QByteArray>& texts)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return ToolResult();
    QStringList arguments { "--noout" };
    for (int i = 0; i < texts.size(); ++i) {
        const QString path = dir.filePath(QString("%1.xml").arg(i));
        if (!writeFile(path, texts[i]))
            return ToolResult();
        arguments << path;
    }
    return runTool("xmllint", arguments);
}

QJsonValue jqValue(const QJsonObject& json, const QString& filter)
{
    const ToolResult r = runOnFile("jq", { "-c", QString("[%1]").arg(filter) },
        QJsonDocument(json).toJson(QJsonDocument::Compact));
    if (r.exitCode != 0)
        return QJsonValue(QJsonValue::Undefined);
    const QJsonDocument out = QJsonDocument::fromJson(r.output);
    if (!out.isArray() || out.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return out.array().at(0);
}

} // namespace MessageTestKit
