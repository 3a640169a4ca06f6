// The document record's columns as each side uses them: the backend's reads, the account export's
// documents table and the development server's search answer all carry the column table of
// models/document_columns.h, in its order.
#include "devserver_fixture.h"

#include "models/document_columns.h"
#include "support/zip_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

using devserver_test::DevBackend;
using stand_in::await;
using stand_in::RecordedRequest;

namespace {

QStringList columnNames(DocumentColumns which)
{
    return QString::fromStdString(documentColumnList(which)).split(u',');
}

QStringList keysOf(const nlohmann::ordered_json &row)
{
    QStringList keys;
    for (auto it = row.begin(); it != row.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

QStringList selectOf(const QList<RecordedRequest> &requests)
{
    if (requests.isEmpty())
        return {};
    return requests.last().queryValue(QStringLiteral("select")).value_or(QString()).split(u',');
}

} // namespace

class TestDevserverDocumentColumns : public QObject
{
    Q_OBJECT

private slots:
    void everySideReadsTheColumnTable()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        s.signIn(QStringLiteral("anna@example.org"));
        const QString id =
            await(
                s.backend->uploadDocument(CapturedFile(letterPdf({QStringLiteral("Stadtwerke Musterstadt")}),
                                                       QStringLiteral("a.pdf"),
                                                       QStringLiteral("application/pdf")),
                                          QStringLiteral("1"), std::nullopt))
                .id;
        QVERIFY(s.readingDone());
        const QStringList read = columnNames(DocumentColumns::read);
        const QStringList exported = columnNames(DocumentColumns::exported);
        QVERIFY(exported.size() < read.size());
        stand_in::StandInServer &http = s.server->server();
        http.setRecording(true); // the development server keeps no requests of its own

        // The server's stored row holds every column itself, not by a fallback of its reads.
        const nlohmann::json &stored = http.table(QStringLiteral("documents")).at(0);
        for (const QString &column : read)
            QVERIFY2(stored.contains(column.toStdString()), qPrintable(column));

        const OvraDocument filed = await(s.backend->readDocument(id, std::nullopt));
        QCOMPARE(selectOf(http.requestsTo("GET", QStringLiteral("/rest/v1/documents"))), read);
        DocumentUpdate update;
        update.title = QStringLiteral("Strom");
        update.version = filed.version;
        await(s.backend->updateDocument(id, update, std::nullopt));
        QCOMPARE(selectOf(http.requestsTo("PATCH", QStringLiteral("/rest/v1/documents"))), read);

        // The server's search answer, as sent.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(s.server->url().toString() + QStringLiteral("/functions/v1/search")));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(s.server->caFile()));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("apikey", s.server->publishableKey().toUtf8());
        request.setRawHeader("Authorization",
                             "Bearer " + s.client->auth().currentSession()->accessToken.toUtf8());
        QNetworkReply *reply = network.post(request, QByteArray("{}"));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20'000));
        const auto answer = nlohmann::ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        QVERIFY(answer.contains("documents") && answer["documents"].size() == 1);
        QStringList sent = keysOf(answer["documents"][0]); // a JSON object, in no order
        QStringList sorted = read;
        sent.sort();
        sorted.sort();
        QCOMPARE(sent, sorted);

        const QByteArray archive = await(s.backend->exportAccount());
        QCOMPARE(selectOf(http.requestsTo("GET", QStringLiteral("/rest/v1/documents"))), exported);
        nlohmann::ordered_json metadata;
        for (const ZipEntryRead &entry : readZipArchive(archive)) {
            if (entry.name == QStringLiteral("metadata.json"))
                metadata = nlohmann::ordered_json::parse(entry.bytes.toStdString(), nullptr, false);
        }
        QVERIFY(metadata.contains("documents") && metadata["documents"].size() == 1);
        QCOMPARE(keysOf(metadata["documents"][0]), exported + QStringList{QStringLiteral("archive_path")});
    }
};

QTEST_MAIN(TestDevserverDocumentColumns)
#include "tst_devserver_document_columns.moc"
