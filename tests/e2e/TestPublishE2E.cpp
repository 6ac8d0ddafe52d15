// multimeter-cli monitor and record publishing to a real mosquitto broker, and their alarms,
// against meter-sim.
#include "CMqttTestBroker.h"
#include "CMqttTestSubscriber.h"
#include "CSimProcess.h"
#include "CTestProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One run of multimeter-cli in the background, its stdout and stderr in files.
class CCliRun
{
public:
    explicit CCliRun(const QStringList& args)
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        m_process.Start(QStringLiteral(METER_CLI_PATH), args, m_dir.filePath(QStringLiteral("out")), m_dir.filePath(QStringLiteral("err")));
    }
    int Wait(int nTimeoutMs = 60000) { return m_process.Wait(nTimeoutMs); }
    void Kill() { m_process.Stop(SIGKILL); }
    QStringList Lines() const { return Read(QStringLiteral("out")).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString Errors() const { return Read(QStringLiteral("err")); }

private:
    QString Read(const QString& strName) const
    {
        QFile file(m_dir.filePath(strName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QTemporaryDir m_dir;
    CTestProcess m_process;
};

// What a printed JSON line becomes on PREFIX/reading: the same object with the meter's address.
QByteArray Published(const QString& strLine, const char* pszMeter = "c8:fd:19:0a:bc:de")
{
    QByteArray payload = strLine.toUtf8();
    payload.chop(1);
    return payload + ",\"meter\":\"" + pszMeter + "\"}";
}


QString Url(int nPort, const char* pszPrefix = "lab/meter1")
{
    return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(nPort).arg(QLatin1String(pszPrefix));
}

QStringList SimArgs(int nRate)
{
    return { QStringLiteral("--rate"), QString::number(nRate) };
}

} // namespace

TEST(PublishE2E, EveryPrintedReadingReachesTheSubscriberInOrderThroughABrokerRestart)
{
    CMqttTestBroker broker;
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("lab/meter1/#"), QStringLiteral("e2e-restart"));
    ASSERT_TRUE(sub.WaitSubscribed());
    CSimProcess sim(SimArgs(20));
    ASSERT_FALSE(sim.Port().isEmpty());

    CCliRun cli({ "monitor", "--port", sim.Port(), "--format", "json", "--seconds", "12", "--mqtt", Url(broker.Port()) });
    const QString strReadings = QStringLiteral("lab/meter1/reading");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.Payloads(strReadings).size() >= 20; }, 10000)) << qPrintable(cli.Errors());
    EXPECT_EQ(sub.Payloads(QStringLiteral("lab/meter1/status")).value(0), QByteArray("online"));

    // Away for three seconds mid-run.
    broker.Stop();
    QTest::qWait(3000);
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());

    ASSERT_EQ(cli.Wait(), 0) << qPrintable(cli.Errors());
    const QStringList lines = cli.Lines();
    ASSERT_GE(lines.size(), 150); // 12 s at 20 a second
    QList<QByteArray> expected;
    for (const QString& strLine : lines)
        expected << Published(strLine);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CMqttTestSubscriber::WithoutRepeats(sub.Payloads(strReadings)).size() >= expected.size(); }, 10000));
    EXPECT_EQ(CMqttTestSubscriber::WithoutRepeats(sub.Payloads(strReadings)), expected);
    // The run told the user and went on.
    EXPECT_TRUE(cli.Errors().contains(QStringLiteral("lost the broker at mqtt://127.0.0.1"))) << qPrintable(cli.Errors());
    EXPECT_TRUE(cli.Errors().contains(QStringLiteral("mqtt: connected"))) << qPrintable(cli.Errors());

    // A clean end says "offline", retained.
    const QList<QByteArray> status = sub.Payloads(QStringLiteral("lab/meter1/status"));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), QByteArray("offline"));
    CMqttTestSubscriber late(broker.Port(), QStringLiteral("lab/meter1/status"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !late.Messages().isEmpty(); }, 5000));
    EXPECT_EQ(late.Messages().first().payload, QByteArray("offline"));
    EXPECT_TRUE(late.Messages().first().bRetain);
}

TEST(PublishE2E, AKilledRunLeavesOfflineThroughTheLastWill)
{
    CMqttTestBroker broker;
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("lab/meter1/status"));
    ASSERT_TRUE(sub.WaitSubscribed());
    CSimProcess sim(SimArgs(10));
    CCliRun cli({ "monitor", "--port", sim.Port(), "--seconds", "60", "--mqtt", Url(broker.Port()) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.Payloads(QStringLiteral("lab/meter1/status")).contains("online"); }, 10000))
        << qPrintable(cli.Errors());
    cli.Kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub.Payloads(QStringLiteral("lab/meter1/status")).size() >= 2; }, 10000));
    EXPECT_EQ(sub.Payloads(QStringLiteral("lab/meter1/status")), QList<QByteArray>({ "online", "offline" }));
    CMqttTestSubscriber late(broker.Port(), QStringLiteral("lab/meter1/status"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !late.Messages().isEmpty(); }, 5000));
    EXPECT_EQ(late.Messages().first().payload, QByteArray("offline"));
}

TEST(PublishE2E, AWrongPasswordEndsTheRunWithStatusOneAndNeverShowsThePassword)
{
    CMqttTestBroker::COptions options;
    options.strUser = QStringLiteral("bench");
    options.strPassword = QStringLiteral("right-Pa55");
    CMqttTestBroker broker(options);
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CSimProcess sim(SimArgs(10));

    CCliRun wrong({ "monitor", "--port", sim.Port(), "--seconds", "20", "--mqtt",
                    QStringLiteral("mqtt://bench:Wr0ng-s3cret@127.0.0.1:%1/lab/meter1").arg(broker.Port()) });
    EXPECT_EQ(wrong.Wait(), 1);
    EXPECT_TRUE(wrong.Errors().contains(QStringLiteral("refused the connection: not authorised (check the user name and password)")))
        << qPrintable(wrong.Errors());
    EXPECT_FALSE(wrong.Errors().contains(QStringLiteral("Wr0ng-s3cret")));

    // The right one from the environment; still never printed.
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("lab/#"));
    EXPECT_FALSE(sub.WaitSubscribed(1000)); // anonymous: refused
    qputenv("MULTIMETER_MQTT_PASSWORD", "right-Pa55");
    CCliRun right({ "monitor", "--port", sim.Port(), "--count", "3", "--seconds", "20", "--mqtt",
                    QStringLiteral("mqtt://bench@127.0.0.1:%1/lab/meter1").arg(broker.Port()) });
    const int nStatus = right.Wait();
    qunsetenv("MULTIMETER_MQTT_PASSWORD");
    EXPECT_EQ(nStatus, 0) << qPrintable(right.Errors());
    EXPECT_EQ(right.Lines().size(), 4); // the header and three readings
    EXPECT_FALSE(right.Errors().contains(QStringLiteral("right-Pa55")));
}

TEST(PublishE2E, ABrokerAbsentAtStartGetsEveryReadingOnceItAppears)
{
    CMqttTestBroker broker;
    // The subscriber's session exists before the run, so nothing can slip past it.
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    {
        CMqttTestSubscriber early(broker.Port(), QStringLiteral("lab/meter1/reading"), QStringLiteral("e2e-absent"));
        ASSERT_TRUE(early.WaitSubscribed());
    }
    broker.Stop();

    CSimProcess sim(SimArgs(10));
    CCliRun cli({ "monitor", "--port", sim.Port(), "--format", "json", "--seconds", "8", "--mqtt", Url(broker.Port()) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return cli.Lines().size() >= 20; }, 10000)) << qPrintable(cli.Errors());
    EXPECT_TRUE(cli.Errors().contains(QStringLiteral("cannot reach the broker at mqtt://127.0.0.1"))) << qPrintable(cli.Errors());
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("lab/meter1/reading"), QStringLiteral("e2e-absent"));

    ASSERT_EQ(cli.Wait(), 0) << qPrintable(cli.Errors());
    QList<QByteArray> expected;
    for (const QString& strLine : cli.Lines())
        expected << Published(strLine);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CMqttTestSubscriber::WithoutRepeats(sub.Payloads(QStringLiteral("lab/meter1/reading"))).size() >= expected.size(); }, 10000));
    EXPECT_EQ(CMqttTestSubscriber::WithoutRepeats(sub.Payloads(QStringLiteral("lab/meter1/reading"))), expected);
}

TEST(PublishE2E, BadOptionsAreUsageErrorsThatNeverEchoAPassword)
{
    const QList<QStringList> bad = {
        { "--mqtt", "mqtt://me:hunter2@host:99999/x" },
        { "--mqtt", "http://host/x" },
        { "--mqtt", "mqtt://host" },
        { "--mqtt", "mqtt://host/a/#" },
        { "--mqtt", "mqtt://host/x", "--mqtt-cafile", "/etc/hostname" },
        { "--mqtt-queue", "10" },
        { "--ha-discovery" },
        { "--mqtt", "mqtt://host/x", "--mqtt-queue", "0" },
        { "--alarm-above", "4.5 volts" },
        { "--alarm-below", "" },
        { "--alarm-exec", "true" },
        { "--alarm-above", "1V", "--alarm-exec", "'unclosed" },
    };
    for (const QStringList& options : bad) {
        for (const char* pszVerb : { "monitor", "record" }) {
            QStringList args = { QString::fromLatin1(pszVerb), "--port", "/dev/null" };
            if (QLatin1String(pszVerb) == QLatin1String("record"))
                args << "--out" << QDir::temp().filePath(QStringLiteral("never-written.mLog"));
            CCliRun cli(args + options);
            EXPECT_EQ(cli.Wait(), 64) << qPrintable(options.join(' ')) << qPrintable(cli.Errors());
            EXPECT_TRUE(cli.Errors().contains(QStringLiteral("Try 'multimeter-cli %1 --help'").arg(pszVerb))) << qPrintable(cli.Errors());
            EXPECT_FALSE(cli.Errors().contains(QStringLiteral("hunter2")));
        }
    }
    // A CA file that cannot be read is a failed read (status 1), before any port is opened.
    CCliRun missing({ "monitor", "--port", "/dev/null", "--mqtt", "mqtts://host/x", "--mqtt-cafile", "/nonexistent/ca.crt" });
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_TRUE(missing.Errors().contains(QStringLiteral("cannot read the CA certificate file /nonexistent/ca.crt"))) << qPrintable(missing.Errors());
}

TEST(PublishE2E, TlsToABrokerWithATestCa)
{
    CMqttTestBroker::COptions options;
    options.bTls = true;
    CMqttTestBroker broker(options);
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("tls/#"));
    ASSERT_TRUE(sub.WaitSubscribed());
    CSimProcess sim(SimArgs(10));
    const QString strUrl = QStringLiteral("mqtts://127.0.0.1:%1/tls/meter").arg(broker.TlsPort());

    CCliRun withCa({ "monitor", "--port", sim.Port(), "--format", "json", "--count", "5", "--seconds", "20", "--mqtt", strUrl,
                     "--mqtt-cafile", broker.CaFile() });
    ASSERT_EQ(withCa.Wait(), 0) << qPrintable(withCa.Errors());
    QList<QByteArray> expected;
    for (const QString& strLine : withCa.Lines())
        expected << Published(strLine);
    ASSERT_EQ(expected.size(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub.Payloads(QStringLiteral("tls/meter/reading")).size() >= 5; }, 5000));
    EXPECT_EQ(sub.Payloads(QStringLiteral("tls/meter/reading")), expected);

    // Without --mqtt-cafile the system's CAs are used: here the test CA stands for them.
    qputenv("SSL_CERT_FILE", broker.CaFile().toLocal8Bit());
    CCliRun systemCa({ "monitor", "--port", sim.Port(), "--count", "2", "--seconds", "20", "--mqtt", strUrl });
    const int nSystemStatus = systemCa.Wait();
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(nSystemStatus, 0) << qPrintable(systemCa.Errors());

    // A broker whose certificate nothing vouches for is never trusted.
    qputenv("SSL_CERT_FILE", "/nonexistent");
    CCliRun untrusted({ "monitor", "--port", sim.Port(), "--seconds", "3", "--mqtt", strUrl });
    const int nUntrusted = untrusted.Wait();
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(nUntrusted, 1);
    EXPECT_TRUE(untrusted.Errors().contains(QStringLiteral("certificate verify failed"))) << qPrintable(untrusted.Errors());
}

TEST(PublishE2E, AlarmsAreToldOncePerCrossingAndRunTheirCommandWithTheFacts)
{
    CMqttTestBroker broker;
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Error());
    CMqttTestSubscriber sub(broker.Port(), QStringLiteral("lab/meter1/alarm"));
    ASSERT_TRUE(sub.WaitSubscribed());
    CMqttTestSubscriber homeAssistant(broker.Port(), QStringLiteral("homeassistant/#"));
    ASSERT_TRUE(homeAssistant.WaitSubscribed());
    QTemporaryDir dir;
    const QString strFacts = dir.filePath(QStringLiteral("alarms.txt"));
    CSimProcess sim({ "--scenario", TEST_DATA_DIR "/alarms.json", "--rate", "20" });

    const QString strCommand = QStringLiteral("/bin/sh -c 'printf \"%s|%s|%s|%s|%s|%s\\n\" \"$MULTIMETER_ALARM\" \"$MULTIMETER_VALUE\" "
                                              "\"$MULTIMETER_UNIT\" \"$MULTIMETER_LIMIT\" \"$MULTIMETER_LIMIT_UNIT\" \"$MULTIMETER_TEXT\" >> %1'")
                                   .arg(strFacts);
    CCliRun cli({ "record", "--port", sim.Port(), "--out", dir.filePath(QStringLiteral("run.mLog")), "--count", "18", "--seconds", "20",
                  "--alarm-above", "4.5V", "--alarm-below", "1", "--alarm-exec", strCommand, "--mqtt", Url(broker.Port()), "--ha-discovery" });
    ASSERT_EQ(cli.Wait(), 0) << qPrintable(cli.Errors());

    QStringList alarms;
    for (const QString& strLine : cli.Errors().split(QLatin1Char('\n'))) {
        if (strLine.contains(QStringLiteral(" alarm ")))
            alarms << strLine.section(QLatin1Char(' '), 1); // without the time
    }
    const QStringList expected = {
        QStringLiteral("alarm above 4.600 V"),    QStringLiteral("alarm above 4700.0 mV"), QStringLiteral("alarm above OL V"),
        QStringLiteral("alarm below 0.900 V"),    QStringLiteral("alarm below 0.500 V"),
    };
    EXPECT_EQ(alarms, expected) << qPrintable(cli.Errors());

    // The command ran once per alarm, with the facts in its environment.
    const QStringList facts = {
        QStringLiteral("above|4.600|V|4.5|V|alarm above 4.5 V"),     QStringLiteral("above|4700.0|mV|4.5|V|alarm above 4.5 V"),
        QStringLiteral("above|OL|V|4.5|V|alarm above 4.5 V"),        QStringLiteral("below|0.900|V|1|V|alarm below 1 V"),
        QStringLiteral("below|0.500|V|1|V|alarm below 1 V"),
    };
    auto ran = [&] {
        QFile file(strFacts);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran().size() >= facts.size(); }, 10000));
    QStringList sorted = ran(); // the commands run side by side
    sorted.sort();
    QStringList sortedFacts = facts;
    sortedFacts.sort();
    EXPECT_EQ(sorted, sortedFacts);

    // And each went to PREFIX/alarm.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub.Payloads(QStringLiteral("lab/meter1/alarm")).size() >= 5; }, 5000));
    const QList<QByteArray> published = sub.Payloads(QStringLiteral("lab/meter1/alarm"));
    ASSERT_EQ(published.size(), 5);
    const QJsonObject first = QJsonDocument::fromJson(published[0]).object();
    EXPECT_EQ(first.value(QStringLiteral("alarm")).toString(), QStringLiteral("above"));
    EXPECT_EQ(first.value(QStringLiteral("value")).toDouble(), 4.6); // the shortest text of the float
    EXPECT_EQ(first.value(QStringLiteral("limit")).toDouble(), 4.5);
    EXPECT_EQ(first.value(QStringLiteral("meter")).toString(), QStringLiteral("c8:fd:19:0a:bc:de"));
    EXPECT_TRUE(QJsonDocument::fromJson(published[2]).object().value(QStringLiteral("value")).isNull()); // the overload

    // --ha-discovery: the sensor, retained, with the unit of the readings as it changed (V, mV, V, Ω, V).
    QStringList units;
    for (const CMqttTestMessage& message : homeAssistant.Messages()) {
        EXPECT_EQ(message.strTopic, QStringLiteral("homeassistant/sensor/multimeter_c8fd190abcde/config"));
        units << QJsonDocument::fromJson(message.payload).object().value(QStringLiteral("unit_of_measurement")).toString();
    }
    EXPECT_EQ(units, QStringList({ "V", "mV", "V", "Ω", "V" }));
}
