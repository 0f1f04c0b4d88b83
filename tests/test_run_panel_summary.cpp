// The run's summary below the timeline: after a real run of the window, what
// bound it and its numbers, in the panel's words, in a screen reader's
// description, in the saved pictures (each worker's bar in its colours on its
// own row) and in the window's language.

#include "HandOverUnderTest.h"
#include "WindowFixture.h"

#include "ui/uRunSummaryView.h"

namespace {

using namespace testutil;

// How a run was set up and what should have bound it.
struct TSummaryCase {
    const char* Name;
    TJJMgtParams Knobs;
    int UiMs;
    TJJLimit Limit;
    // What may bind it instead on a slow build: under a sanitizer beside the
    // whole suite the window's own painting can keep each line waiting long
    // enough for the UI thread to bound even the designed run.
    TJJLimit Slow = TJJLimit::lmUnknown;
};

const TSummaryCase CSummaryCases[] = {
    // The designed run: 100 ms pauses, work of microseconds, lines shown at once.
    {"the designed run", TJJMgtParams{}, 0, TJJLimit::lmPauses, TJJLimit::lmUiThread},
    // Every line held up 20 ms by the UI thread, while its worker holds the lock.
    {"a slow UI thread", TJJMgtParams{5, 30, 18, 100, 0}, 20, TJJLimit::lmUiThread},
};

// What the sentence names as the bound.
const char* Named(TJJLimit ALimit)
{
    switch (ALimit) {
    case TJJLimit::lmPauses: return "The pauses bound this run";
    case TJJLimit::lmWork: return "The work bound this run";
    case TJJLimit::lmLock: return "The lock bound this run";
    case TJJLimit::lmUiThread: return "The UI thread bound this run";
    case TJJLimit::lmUnknown: break;
    }
    return "The run's spans do not tell its ceiling";
}

// The limit the run named, when it is one the case allows; else a failure.
testing::AssertionResult Allowed(const TSummaryCase& ACase, TJJLimit ALimit)
{
    if (ALimit == ACase.Limit || (ACase.Slow != TJJLimit::lmUnknown && ALimit == ACase.Slow))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "bound by " << LimitName(ALimit) << ", expected "
                                       << LimitName(ACase.Limit);
}

// The number right before AUnit in AText ("at most 18 units/s": 18), or -1.
double NumberBefore(const QString& AText, const QString& AUnit, qsizetype AFrom = 0)
{
    const QRegularExpression Pattern(QStringLiteral("(\\d+(?:\\.\\d+)?) ") + QRegularExpression::escape(AUnit));
    const QRegularExpressionMatch M = Pattern.match(AText, AFrom);
    return M.hasMatch() ? M.captured(1).toDouble() : -1;
}

void PrintTo(const TSummaryCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TRunSummaryTest : public TForm1LanguageTest, public testing::WithParamInterface<TSummaryCase> {};

// After the run, the panel says what bound it, with numbers that follow from
// the run: the ceiling it names is the one the lock's time or the workers'
// cycle allows, the rate the one the counts and the run's length make, and
// the run kept under its ceiling's bound. A screen reader hears the same.
TEST_P(TRunSummaryTest, SaysWhatBoundTheRunWithItsNumbers)
{
    const TSummaryCase& C = GetParam();
    SwitchTo("C");
    SetKnobs(C.Knobs, C.UiMs);
    ASSERT_TRUE(RunToTimeline()) << "the run's timeline";
    const TTimeline& T = RunView().Timeline();
    const TJJRunSummary& S = T.Numbers;
    ASSERT_TRUE(S.Known);
    ASSERT_TRUE(Allowed(C, S.Limit));
    EXPECT_EQ(S.Finished, C.Knobs.Units);
    const QString Sentence = TRunSummaryView::Sentence(S);
    EXPECT_TRUE(Sentence.startsWith(QString::fromLatin1(Named(S.Limit)))) << Sentence.toStdString();

    // The rate made: the units over the run's length, as the timeline has
    // it from its start to its end; posted, the run goes on until the UI
    // thread has shown that end.
    EXPECT_EQ(S.Begin, T.Start);
    if (testutil::HandOverUnderTest() == TJJHandOverMode::hmBlocking) {
        EXPECT_EQ(S.End, T.End);
    } else {
        EXPECT_GE(S.End, T.End);
    }
    const double Seconds = static_cast<double>(S.End - S.Begin) / 1e9;
    ASSERT_GT(Seconds, 0);
    const qsizetype MadeAt = Sentence.indexOf(QStringLiteral("this run made"));
    ASSERT_GE(MadeAt, 0) << Sentence.toStdString();
    EXPECT_NEAR(NumberBefore(Sentence, QStringLiteral("units/s"), MadeAt), T.Finished / Seconds, 0.51);
    EXPECT_NEAR(NumberBefore(T.Summary(), QStringLiteral("s,")), Seconds, 0.0006)
        << "the header's length is the summary's: " << T.Summary().toStdString();
    // The ceiling: one unit per lock time, or the workers over their cycle.
    const double Ceiling = NumberBefore(Sentence, QStringLiteral("units/s"));
    const QString Text = Sentence.left(MadeAt);
    if (S.Limit == TJJLimit::lmUiThread) {
        // Each unit's lines waited for the UI thread, each of them UiMs at least.
        const double HeldMs = NumberBefore(Text, QStringLiteral("ms per unit"));
        EXPECT_GE(HeldMs, C.UiMs) << Sentence.toStdString();
        EXPECT_NEAR(Ceiling, 1000.0 / HeldMs, 1000.0 / HeldMs * 0.01 + 0.5);
        EXPECT_LE(Ceiling, 1000.0 / C.UiMs);
        EXPECT_TRUE(TRunSummaryView::LockText(S).contains(QStringLiteral("of it waiting for the UI thread")));
        EXPECT_GE(S.LockUiPerUnit * 2, S.LockPerUnit()) << "most of the lock's time waited for the UI thread";
    } else {
        // Each cycle paused the pause at least: the cycle per unit is longer.
        const double CycleMs = NumberBefore(Text, QStringLiteral("ms per unit"));
        EXPECT_GE(CycleMs, C.Knobs.PauseMs) << Sentence.toStdString();
        EXPECT_NEAR(Ceiling, C.Knobs.Workers * 1000.0 / CycleMs, C.Knobs.Workers * 1000.0 / CycleMs * 0.01 + 0.5);
        EXPECT_LE(Ceiling, C.Knobs.Workers * 1000.0 / C.Knobs.PauseMs);
    }
    // The UI thread's row: the share of the run it was busy, and with what:
    // the lines (with a slow UI thread every unit's line took at least UiMs
    // of it) and its own work, of which the window's painting during the
    // run is some.
    const QString UiText = TRunSummaryView::UiText(S);
    const QRegularExpressionMatch Busy =
        QRegularExpression(QStringLiteral("busy (\\d+(?:\\.\\d+)?)% of the run: lines (\\d+(?:\\.\\d+)?)%, its own "
                                          "work (\\d+(?:\\.\\d+)?)% \\(painting (\\d+(?:\\.\\d+)?)%"))
            .match(UiText);
    ASSERT_TRUE(Busy.hasMatch()) << UiText.toStdString();
    EXPECT_GT(S.UiOwn[static_cast<std::size_t>(TJJUiWork::uwPaint)], 0) << "no painting recorded in the run";
    EXPECT_NEAR(Busy.captured(1).toDouble(), 100 * S.Share(S.UiBusy + S.UiOwnTotal()), 0.51);
    EXPECT_NEAR(Busy.captured(2).toDouble(), 100 * S.Share(S.UiBusy), 0.51);
    EXPECT_NEAR(Busy.captured(3).toDouble(), 100 * S.Share(S.UiOwnTotal()), 0.51);
    EXPECT_NEAR(Busy.captured(4).toDouble(), 100 * S.Share(S.UiOwn[static_cast<std::size_t>(TJJUiWork::uwPaint)]), 0.51);
    EXPECT_GE(Busy.captured(2).toDouble(), 100 * C.Knobs.Units * C.UiMs / 1000.0 / Seconds - 0.5);

    const TSpoken Said = Spoken(Form(), *RunView().Canvas());
    EXPECT_TRUE(Said.Description.contains(Sentence)) << Said.Description.toStdString();
    EXPECT_TRUE(Said.Description.contains(TRunSummaryView::LockText(S))) << Said.Description.toStdString();
    for (std::int32_t W = 0; W < T.Workers; ++W)
        EXPECT_TRUE(Said.Description.contains(RowName(W + CFirstWorkerRow) + QStringLiteral(": ") +
                                              TRunSummaryView::WorkerText(S, W)))
            << "worker " << W + 1 << ": " << Said.Description.toStdString();
}

// The saved picture holds the summary below the timeline: each worker's bar
// on its own row, next to its swatch, its parts in the fills of its row on
// the timeline (working in its colour, holding the lock darker, waiting for
// the UI thread dark with light dots, waiting for the lock hatched in its
// colour, pausing grey), the rest empty; the SVG holds the same words.
TEST_P(TRunSummaryTest, SavedPicturesHoldTheBarsInTheRowsColours)
{
    const TSummaryCase& C = GetParam();
    SwitchTo("C");
    SetKnobs(C.Knobs, C.UiMs);
    ASSERT_TRUE(RunToTimeline()) << "the run's timeline";
    const TTimeline& T = RunView().Timeline();
    const QString Dir = QString::fromStdString(testing::TempDir());
    QString Error;
    ASSERT_TRUE(RunView().SavePng(Dir + QStringLiteral("jjdemo-summary.png"), Error)) << Error.toStdString();
    const QImage Png = QImage(Dir + QStringLiteral("jjdemo-summary.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Png.size(), TRunView::CExportSize);

    // Where the save drew it: the same layout, on a picture of the same kind.
    QImage Like(TRunView::CExportSize, QImage::Format_ARGB32_Premultiplied);
    const QFontMetricsF Metrics(RunView().font(), &Like);
    const TTimelineLayout L = TTimelineLayout::Of(Metrics, QRectF(QPointF(0, 0), QSizeF(TRunView::CExportSize)), T,
                                                  RunView().View());
    const TSummaryLayout Summary = SummaryOf(Metrics, L, T);
    ASSERT_EQ(Summary.Bars.size(), static_cast<std::size_t>(T.Workers));
    EXPECT_GE(Summary.Area.top(), L.Legend.bottom()) << "below the legend";
    EXPECT_LE(Summary.Area.bottom(), TRunView::CExportSize.height()) << "inside the picture";

    const auto Pixels = [&](const QRectF& ARect) {
        std::vector<QColor> Result;
        const QRect R = ARect.toAlignedRect().adjusted(1, 1, -1, -1) & Png.rect();
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                Result.push_back(Png.pixelColor(X, Y));
        return Result;
    };
    const auto All = [](const std::vector<QColor>& APixels, const QColor& AColour) {
        return !APixels.empty() && std::all_of(APixels.begin(), APixels.end(), [&](const QColor& P) {
            return P.rgb() == AColour.rgb();
        });
    };
    const auto Some = [](const std::vector<QColor>& APixels, const QColor& AColour) {
        return std::any_of(APixels.begin(), APixels.end(), [&](const QColor& P) { return P.rgb() == AColour.rgb(); });
    };
    bool SawLongPart[CShareParts] = {};
    for (const TSummaryBar& B : Summary.Bars) {
        SCOPED_TRACE(testing::Message() << "worker " << B.Worker + 1);
        const QColor Base = WorkerColour(B.Worker + 1);
        EXPECT_TRUE(All(Pixels(B.Swatch), Base)) << "its swatch";
        EXPECT_EQ(B.Label.Text, RowName(B.Worker + CFirstWorkerRow));
        EXPECT_LT(std::abs(B.Bar.center().y() - B.Swatch.center().y()), 1.0) << "its bar beside its swatch";
        for (std::size_t P = 0; P < CShareParts; ++P) {
            const QRectF Part = B.Parts[P];
            // Parts a few pixels wide hold nothing but their fill.
            if (Part.width() < 6)
                continue;
            SawLongPart[P] = true;
            SCOPED_TRACE(testing::Message() << "part " << P);
            const std::vector<QColor> In = Pixels(Part);
            switch (static_cast<TSharePart>(P)) {
            case TSharePart::spWork: EXPECT_TRUE(All(In, Base)); break;
            case TSharePart::spHold: EXPECT_TRUE(All(In, Base.darker(160))); break;
            case TSharePart::spUiWait:
                EXPECT_TRUE(Some(In, Base.darker(160)));
                EXPECT_FALSE(All(In, Base.darker(160))) << "dotted, unlike a plain hold";
                break;
            case TSharePart::spLockWait:
                EXPECT_TRUE(Some(In, Base)) << "hatched in the worker's colour";
                EXPECT_FALSE(All(In, Base));
                break;
            case TSharePart::spPause: EXPECT_TRUE(All(In, timeline_ink::CPause)); break;
            case TSharePart::spRest: EXPECT_FALSE(Some(In, Base)) << "the rest is empty"; break;
            }
            // No other worker's colour on this worker's bar.
            for (std::int32_t Other = 1; Other <= T.Workers; ++Other)
                if (Other != B.Worker + 1) {
                    EXPECT_FALSE(Some(In, WorkerColour(Other))) << "worker " << Other << "'s colour";
                }
        }
    }
    // What the run spent most of its time on shows as a long part.
    ASSERT_TRUE(Allowed(C, T.Numbers.Limit));
    const bool LongUiWait = SawLongPart[static_cast<std::size_t>(TSharePart::spUiWait)];
    const bool LongPause = SawLongPart[static_cast<std::size_t>(TSharePart::spPause)];
    if (T.Numbers.Limit != C.Limit) {
        EXPECT_TRUE(LongUiWait || LongPause) << "a slow build's run shows neither its pauses nor its waits";
    } else if (C.Limit == TJJLimit::lmUiThread) {
        EXPECT_TRUE(LongUiWait);
    } else {
        EXPECT_TRUE(LongPause);
    }

    ASSERT_TRUE(RunView().SaveSvg(Dir + QStringLiteral("jjdemo-summary.svg"), Error)) << Error.toStdString();
    QFile Svg(Dir + QStringLiteral("jjdemo-summary.svg"));
    ASSERT_TRUE(Svg.open(QIODevice::ReadOnly));
    const QByteArray Xml = Svg.readAll();
    // Drawn: each a text of its own (the picture's description holds them too).
    EXPECT_TRUE(Xml.contains(">" + TRunSummaryView::LockText(T.Numbers).toUtf8() + "<")) << "the lock's row";
    EXPECT_TRUE(Xml.contains(">" + QByteArray(Named(T.Numbers.Limit)))) << "the sentence";
}

INSTANTIATE_TEST_SUITE_P(Runs, TRunSummaryTest, testing::ValuesIn(CSummaryCases),
                         [](const testing::TestParamInfo<TSummaryCase>& AInfo) {
                             std::string Name = AInfo.param.Name;
                             std::replace_if(Name.begin(), Name.end(), [](char Ch) { return !std::isalnum(Ch); }, '_');
                             return Name;
                         });

// Under zh_CN the summary is in Chinese, in the panel's picture and in what
// a screen reader hears; back in English it is English again.
TEST_F(TForm1LanguageTest, RunSummaryFollowsTheLanguage)
{
    SwitchTo("C");
    SetKnobs(TJJMgtParams{3, 12, 5, 100, 0}, 0);
    ASSERT_TRUE(RunToTimeline()) << "the run's timeline";
    const TJJRunSummary& S = RunView().Timeline().Numbers;
    ASSERT_TRUE(S.Known);
    const QString English = TRunSummaryView::Sentence(S);
    ASSERT_TRUE(SwitchTo("zh_CN"));
    for (const QString& Words : {TRunSummaryView::Sentence(S), TRunSummaryView::LockText(S),
                                 TRunSummaryView::UiText(S), TRunSummaryView::WorkerText(S, 0)}) {
        EXPECT_TRUE(HasChinese(Words)) << Words.toStdString();
    }
    const TSpoken Said = Spoken(Form(), *RunView().Canvas());
    EXPECT_TRUE(Said.Description.contains(TRunSummaryView::Sentence(S))) << Said.Description.toStdString();
    EXPECT_FALSE(Said.Description.contains(English));
    QString Error;
    const QString Path = QString::fromStdString(testing::TempDir()) + QStringLiteral("jjdemo-summary-zh.svg");
    ASSERT_TRUE(RunView().SaveSvg(Path, Error)) << Error.toStdString();
    QFile Svg(Path);
    ASSERT_TRUE(Svg.open(QIODevice::ReadOnly));
    // The picture's texts come in runs of one script: the lock's row starts
    // with one of Chinese words.
    const QString Lock = TRunSummaryView::LockText(S);
    const auto Latin = std::find_if(Lock.begin(), Lock.end(), [](QChar Ch) { return Ch.unicode() < 0x2E80; });
    const QString Opening = Lock.left(Latin - Lock.begin());
    ASSERT_TRUE(HasChinese(Opening)) << Lock.toStdString();
    EXPECT_TRUE(Svg.readAll().contains(">" + Opening.toUtf8() + "<")) << "the lock's row, drawn in Chinese";
    SwitchTo("C");
    EXPECT_EQ(TRunSummaryView::Sentence(S), English);
}

}  // namespace
