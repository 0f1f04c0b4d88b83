// TRunHarness plays a front end for coordinator tests: the test's thread is
// the UI thread, and lines and end signals reach it through the program's own
// TJJFrontEnd, which the test serves while it waits (WaitUntil).
//
// Seams, all of them forwarding to the program's own code unchanged:
// every worker's OnJJStatus goes through the harness, which notes on the
// worker's thread which worker is reporting, so each line is recorded with
// the worker that sent it; BeforeLine, when set, runs on the worker before a
// line is handed over and may throw to play a failing sink. Each line is
// numbered from 1 for the front end's observer, if any (Observe it). Assign
// BeforeLine and OnEndServed before the first StartWork. Create, use and
// destroy on the UI thread. Start and the destructor keep the UI thread's
// blocking calls (StartWork, freeing the coordinator) under a watchdog, so
// one that blocks aborts with the name of its wait instead of hanging.
//
// Hand-over: the lines reach the UI thread the way HandOverUnderTest()
// says (HandOverUnderTest.h). Destroying the harness shows the lines still
// queued, after the workers are joined, as the programs do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HandOverUnderTest.h"
#include "RunCheck.h"
#include "TestUtil.h"
#include "front/uJJFrontEnd.h"
#include "platform/Method.h"
#include "platform/Thread.h"
#include "work/uJJMgt.h"
#include "work/uJJThread.h"

namespace testutil {

class TRunHarness {
public:
    explicit TRunHarness(bool AConnectStatus = true, const TJJMgtParams& AParams = {},
                         TJJHandOverMode AHandOver = HandOverUnderTest())
        : FrontEnd([](const std::string&) {}, [this](const TJJRunEnd& AEnd) { RunEnded(AEnd); }),
          Mgt(plat::New<TJJMgt>(AParams)),
          FMgt(Mgt.get())
    {
        FrontEnd.SetHandOver(AHandOver);
        Mgt->OnMsg = plat::Bind<&TRunHarness::ThreadDispMsg>(this);
        if (AConnectStatus)
            Mgt->OnMgtStatus = plat::Bind<&TJJFrontEnd::OnMgtStatusTing>(&FrontEnd);
        for (TJJThread* Worker : Mgt->JJThreadList())
            Worker->OnJJStatus = plat::Bind<&TRunHarness::OnJJStatus>(this);
    }

    ~TRunHarness()
    {
        TWatchdog Guard("freeing the coordinator at the end of the test");
        Mgt.reset();
        FrontEnd.TakeQueued();
    }
    TRunHarness(const TRunHarness&) = delete;
    TRunHarness& operator=(const TRunHarness&) = delete;

    // StartWork, under a watchdog named AWhat ("StartWork of run 2", say).
    void Start(const std::string& AWhat)
    {
        TWatchdog Guard(AWhat.c_str());
        Mgt->StartWork();
    }

    // UI thread only.
    std::vector<std::string> Lines;
    std::vector<int> LineWorkers;   // the Index of the worker that sent each line
    int Ends = 0;                   // mtOK hand-overs served
    std::vector<std::string> Errors;   // ErrorReason of each mtErr, as handed over
    // Runs on the UI thread inside the end-of-run hand-over (mtOK or mtErr).
    std::function<void()> OnEndServed;

    // Worker side; see the header comment.
    std::function<void(const std::string&)> BeforeLine;

    // Before Mgt: the workers hand lines over through it while Mgt is freed.
    TJJFrontEnd FrontEnd;
    plat::Owned<TJJMgt> Mgt;

    // Frees the coordinator, joining its workers, and shows what they left
    // queued: what a host does when it closes.
    void Close()
    {
        Mgt.reset();
        FrontEnd.TakeQueued();
    }

    int DoneLines() const
    {
        int N = 0;
        for (const auto& L : Lines)
            N += L == CAllDoneLine;
        return N;
    }

private:
    static inline thread_local int GReporting = -1;
    // Mgt reads null while Mgt.reset() joins the workers; they still report.
    TJJMgt* const FMgt;

    void OnJJStatus(TJJThread* Sender, TJJStatus AStatus)
    {
        GReporting = Sender->Index;
        FMgt->OnJJStatusTing(Sender, AStatus);
    }

    void ThreadDispMsg(const std::string& AMsg)
    {
        if (BeforeLine)
            BeforeLine(AMsg);
        FrontEnd.PassLine([this, AMsg, Worker = GReporting] {
            Lines.push_back(AMsg);
            LineWorkers.push_back(Worker);
            // Numbered from 1, as the console numbers its output lines.
            FrontEnd.NoteLine(static_cast<std::int64_t>(Lines.size()));
        });
    }

    void RunEnded(const TJJRunEnd& AEnd)
    {
        if (AEnd.Status == TMgtStatus::mtOK)
            ++Ends;
        else
            Errors.push_back(AEnd.Reason);
        if (OnEndServed)
            OnEndServed();
    }
};

}  // namespace testutil
