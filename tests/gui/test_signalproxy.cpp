/*
 * Checks the signal hub reached through g_signalProxy: the methods SignalProxy declares, their
 * order and signatures, and how emissions reach receivers. Two tests read the static meta-object
 * without emitting anything; the other two connect Recorder objects, emit on the shared instance
 * and look at what the slots noted. Recorders of one test write into one log, so log order is call
 * order across receivers. Receivers are locals, and their destruction drops the connections before
 * the next test uses the same g_signalProxy.
 */
#include "guitestsupport.h"
#include "signalproxy.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// Records the order in which slots of several receivers ran.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // The log stays owned by the caller and must outlive the recorder, since the slot writes
    // through the bare pointer.
    Recorder(const QString &name, QStringList *log)
        : m_name(name), m_log(log) {}
    int lastIndex = -1;
    // Null means onUpdateList() has not run yet; the worker test relies on that.
    QThread *lastThread = nullptr;
public slots:
    void onClickTab(int num, int index)
    {
        // Chained arg() calls fill the lowest marker left, so tab 2 with index 0 on "first" logs
        // "first:2,0". A name containing a marker such as %1 would upset the later substitutions.
        m_log->append(QStringLiteral("%1:%2,%3").arg(m_name).arg(num).arg(index));
        lastIndex = index;
    }
    void onUpdateList() { lastThread = QThread::currentThread(); }
private:
    QString m_name;
    QStringList *m_log;
};

} // namespace

// Qt Test runs the private slots in declared order after initTestCase(). signalsInOrder_data() is
// no test itself: it fills the table that signalsInOrder() is run through, once per row.
class TestSignalProxy final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void hasOnlyTheSignals();
    void signalsInOrder_data();
    void signalsInOrder();
    void clickTabReachesReceiversInOrder();
    void updateListFromWorkerArrivesQueued();
};

void TestSignalProxy::hasOnlyTheSignals()
{
    const QMetaObject &meta = SignalProxy::staticMetaObject;
    // methodOffset() is the number of inherited methods, so the difference counts what SignalProxy
    // itself declares. A default argument adds an entry: signal_clickTab takes up both 43 and 44.
    // Adding or removing a signal, slot or invokable method changes this figure.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 58);
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        QCOMPARE(method.access(), QMetaMethod::Public);
        QCOMPARE(method.returnType(), int(QMetaType::Void));
    }
    // A failed QVERIFY leaves the function, so the two lines below cannot dereference a null
    // pointer.
    QVERIFY(g_signalProxy);
    QCOMPARE(g_signalProxy->parent(), nullptr);
    // The thread a QObject lives in decides where its queued events are handled, so the hub must
    // live in the thread that runs the tests.
    QCOMPARE(g_signalProxy->thread(), QThread::currentThread());
}

void TestSignalProxy::signalsInOrder_data()
{
    // The entry is counted from methodOffset(), so a signal inserted in the middle of the class
    // shifts the rows after it.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("parameterNames");
    QTest::addRow("%d", 0) << 0 << QByteArray("signal_noticeShowLoginWidget()") << QByteArray("");
    QTest::addRow("%d", 1) << 1 << QByteArray("signal_noticeShowRegWidget()") << QByteArray("");
    QTest::addRow("%d", 2) << 2 << QByteArray("signal_LoginSuccess(QString)") << QByteArray("strUserName");
    QTest::addRow("%d", 3) << 3 << QByteArray("signal_SpeedSelect(double)") << QByteArray("d");
    QTest::addRow("%d", 4) << 4 << QByteArray("signal_StartEditSrt()") << QByteArray("");
    QTest::addRow("%d", 5) << 5 << QByteArray("signal_noticeUpdateSrtlistWidgetItem(int)") << QByteArray("i");
    QTest::addRow("%d", 6) << 6 << QByteArray("signal_noticeUpdateWaveItem(int)") << QByteArray("i");
    QTest::addRow("%d", 7) << 7 << QByteArray("signal_noticePlayPos(double)") << QByteArray("dScecond");
    QTest::addRow("%d", 8) << 8 << QByteArray("signal_CallBackPlayPos(double,double)") << QByteArray("t,duration");
    QTest::addRow("%d", 9) << 9 << QByteArray("signal_noticePlayState(int,double,double,double)") << QByteArray("iTag,dPos,dStart,dEnd");
    QTest::addRow("%d", 10) << 10 << QByteArray("signal_updateTimeBlock()") << QByteArray("");
    QTest::addRow("%d", 11) << 11 << QByteArray("signal_NoticeNewProject()") << QByteArray("");
    QTest::addRow("%d", 12) << 12 << QByteArray("signal_NoticeAutoalignment()") << QByteArray("");
    QTest::addRow("%d", 13) << 13 << QByteArray("signal_NoticeVoiceRecognition()") << QByteArray("");
    QTest::addRow("%d", 14) << 14 << QByteArray("signal_NoticeLogout()") << QByteArray("");
    QTest::addRow("%d", 15) << 15 << QByteArray("signal_NoticeShowUpdatePwdWidget()") << QByteArray("");
    QTest::addRow("%d", 16) << 16 << QByteArray("signal_NoticeShowConsumeRecordWidget()") << QByteArray("");
    QTest::addRow("%d", 17) << 17 << QByteArray("signal_SelectMediafile(QString)") << QByteArray("strFile");
    QTest::addRow("%d", 18) << 18 << QByteArray("signal_SelectTxtfile(QString)") << QByteArray("strFile");
    QTest::addRow("%d", 19) << 19 << QByteArray("signal_OpenNewProject()") << QByteArray("");
    QTest::addRow("%d", 20) << 20 << QByteArray("signal_loadProject()") << QByteArray("");
    QTest::addRow("%d", 21) << 21 << QByteArray("signal_RequestAutoalignment(QString,QString)") << QByteArray("strMediaFile,strTxtfile");
    QTest::addRow("%d", 22) << 22 << QByteArray("signal_NoticeShowPersonCenterWidget(QPoint)") << QByteArray("p");
    QTest::addRow("%d", 23) << 23 << QByteArray("signal_NoticeShowMoreOperateWidget(QPoint)") << QByteArray("p");
    QTest::addRow("%d", 24) << 24 << QByteArray("signal_NoticeShowExchangeIvCodeWidget()") << QByteArray("");
    QTest::addRow("%d", 25) << 25 << QByteArray("signal_NoticeProcessOverlay(int)") << QByteArray("iType");
    QTest::addRow("%d", 26) << 26 << QByteArray("signal_NoticeShowProcessOverlayWidget()") << QByteArray("");
    QTest::addRow("%d", 27) << 27 << QByteArray("signal_NoticeShowMargintimeAdjustWidget()") << QByteArray("");
    QTest::addRow("%d", 28) << 28 << QByteArray("signal_NoticeMarginTimeAdjustment(int,int,int)") << QByteArray("iStart,iEndTime,iType");
    QTest::addRow("%d", 29) << 29 << QByteArray("signal_SliderposChanged(double)") << QByteArray("d");
    QTest::addRow("%d", 30) << 30 << QByteArray("signal_SpinposChanged(double)") << QByteArray("d");
    QTest::addRow("%d", 31) << 31 << QByteArray("signal_NoticeZoomIn()") << QByteArray("");
    QTest::addRow("%d", 32) << 32 << QByteArray("signal_NoticeZoomOut()") << QByteArray("");
    QTest::addRow("%d", 33) << 33 << QByteArray("signal_UpdateList()") << QByteArray("");
    QTest::addRow("%d", 34) << 34 << QByteArray("signal_noticeSpaceButton()") << QByteArray("");
    QTest::addRow("%d", 35) << 35 << QByteArray("signal_NoticePausePos(double,double)") << QByteArray("t,dTotal");
    QTest::addRow("%d", 36) << 36 << QByteArray("signal_noticeShowBottomtoolWidget()") << QByteArray("");
    QTest::addRow("%d", 37) << 37 << QByteArray("signal_noticeGenerateSrtError()") << QByteArray("");
    QTest::addRow("%d", 38) << 38 << QByteArray("signal_noticeShowLoadProjectLayer(bool)") << QByteArray("b");
    QTest::addRow("%d", 39) << 39 << QByteArray("signal_loadwavefileFinished()") << QByteArray("");
    QTest::addRow("%d", 40) << 40 << QByteArray("signal_startLoadwavfile(QString)") << QByteArray("str");
    QTest::addRow("%d", 41) << 41 << QByteArray("signal_drawTimeblock()") << QByteArray("");
    QTest::addRow("%d", 42) << 42 << QByteArray("signal_stopVideo()") << QByteArray("");
    QTest::addRow("%d", 43) << 43 << QByteArray("signal_clickTab(int,int)") << QByteArray("num,index");
    // The meta-object lists this shortened form for the default value of index; in C++ there is
    // one signal_clickTab function.
    QTest::addRow("%d", 44) << 44 << QByteArray("signal_clickTab(int)") << QByteArray("num");
    QTest::addRow("%d", 45) << 45 << QByteArray("signal_moveWidget(int,int)") << QByteArray("dx,dy");
    QTest::addRow("%d", 46) << 46 << QByteArray("signal_noticeCopyPresetvalue(int)") << QByteArray("i");
    QTest::addRow("%d", 47) << 47 << QByteArray("signal_noticeDeletePresetvalue(int)") << QByteArray("i");
    QTest::addRow("%d", 48) << 48 << QByteArray("signal_noticeSelectPresetValue(int)") << QByteArray("i");
    QTest::addRow("%d", 49) << 49 << QByteArray("signal_noticeVideoConvertProgress(QString,int)") << QByteArray("tid,iProgress");
    QTest::addRow("%d", 50) << 50 << QByteArray("signal_noticefreshTasklist()") << QByteArray("");
    // An unnamed parameter is reported as an empty name, so this one-argument signal joins to an
    // empty string just as a signal without arguments does.
    QTest::addRow("%d", 51) << 51 << QByteArray("signal_addVideoTask(TaskItem)") << QByteArray("");
    QTest::addRow("%d", 52) << 52 << QByteArray("signal_taskManageTableResize(bool)") << QByteArray("");
}

void TestSignalProxy::signalsInOrder()
{
    QFETCH(int, entry);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, parameterNames);
    const QMetaObject &meta = SignalProxy::staticMetaObject;
    const QMetaMethod method = meta.method(meta.methodOffset() + entry);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.parameterNames().join(','), parameterNames);
}

void TestSignalProxy::clickTabReachesReceiversInOrder()
{
    QStringList log;
    Recorder first(QStringLiteral("first"), &log);
    Recorder second(QStringLiteral("second"), &log);
    // Taking the address needs no overload selection because the one-argument form exists in the
    // meta-object alone. Sender and receivers share a thread, so the slots run inside emit, in the
    // order of these connects.
    connect(g_signalProxy, &SignalProxy::signal_clickTab, &first, &Recorder::onClickTab);
    connect(g_signalProxy, &SignalProxy::signal_clickTab, &second, &Recorder::onClickTab);

    // A value that neither emission carries shows that the 0 below was delivered and is not a
    // leftover.
    first.lastIndex = 7;
    emit g_signalProxy->signal_clickTab(2);
    QCOMPARE(first.lastIndex, 0);
    emit g_signalProxy->signal_clickTab(3, 1);
    QCOMPARE(log, QStringList({"first:2,0", "second:2,0", "first:3,1", "second:3,1"}));
}

// The connection type is chosen at emit time: the emitting thread differs from the receiver's, so
// the call is posted to the receiver's event loop.
void TestSignalProxy::updateListFromWorkerArrivesQueued()
{
    QStringList log;
    Recorder receiver(QStringLiteral("list"), &log);
    connect(g_signalProxy, &SignalProxy::signal_UpdateList, &receiver, &Recorder::onUpdateList);

    // Starts as the failing value, so the test cannot pass unless the worker reached the
    // assignment.
    bool ranInsideEmit = true;
    QThread *worker = QThread::create([&receiver, &ranInsideEmit]() {
        emit g_signalProxy->signal_UpdateList();
        ranInsideEmit = receiver.lastThread != nullptr;
    });
    worker->start();
    // Blocking here keeps this thread's event loop from delivering the slot early. It also makes
    // the worker's write to ranInsideEmit visible before it is read, and the thread must have
    // finished before it is deleted.
    QVERIFY(worker->wait(5000));
    delete worker;
    QVERIFY(!ranInsideEmit);
    // Spins the event loop until the posted call runs, then confirms that it ran in this thread
    // and not in the worker.
    QTRY_COMPARE(receiver.lastThread, QThread::currentThread());
}

QTEST_MAIN(TestSignalProxy)
#include "test_signalproxy.moc"
