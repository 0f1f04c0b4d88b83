#include "trace/uJJTraceWriter.h"

#include <exception>
#include <utility>

TJJTraceWriter::TJJTraceWriter(std::shared_ptr<TJJRecorder> ARecorder, std::unique_ptr<TJJTraceFile> AFile,
                               std::function<void()> AOnFailure, std::size_t ABacklogSpans,
                               std::shared_ptr<TJJSummaryFeed> ASummaries)
    : FRecorder(std::move(ARecorder)),
      FOnFailure(std::move(AOnFailure)),
      FBacklogSpans(ABacklogSpans),
      FSummaries(std::move(ASummaries)),
      FFile(std::move(AFile)),
      FLastPublishEnd(std::chrono::steady_clock::now()),
      FThread([this] { Loop(); })
{
}

TJJTraceWriter::~TJJTraceWriter()
{
    if (!FThread.joinable())
        return;
    {
        std::lock_guard Guard(FLock);
        FAbandon = true;
        FFinishing = true;
    }
    FWake.notify_one();
    FThread.join();
}

std::size_t TJJTraceWriter::Backlog() const noexcept
{
    return FRecorder->Held() + FCutSpans.load(std::memory_order_relaxed);
}

TJJTrace TJJTraceWriter::Take()
{
    TJJTrace Result = FRecorder->Take();
    if (FSummaries)
        FSummaries->Add(Result);
    return Result;
}

void TJJTraceWriter::Queue(TBatch&& ABatch)
{
    FCutSpans.fetch_add(ABatch.Trace.Spans.size(), std::memory_order_relaxed);
    FCuts.push_back(std::move(ABatch));
}

void TJJTraceWriter::RunEnded()
{
    {
        std::lock_guard Guard(FLock);
        if (FFinishing)
            return;
        // Taken under the lock, so that the writer's takes and the cuts
        // reach the file in the order they were taken.
        Queue({Take(), true, std::nullopt});
    }
    FWake.notify_one();
}

void TJJTraceWriter::TakeNow()
{
    {
        std::lock_guard Guard(FLock);
        if (FFinishing)
            return;
        Queue({Take(), false, std::nullopt});
    }
    FWake.notify_one();
}

void TJJTraceWriter::AddSummary(const TJJRunSummary& ASummary)
{
    {
        std::lock_guard Guard(FLock);
        if (FFinishing)
            return;
        Queue({{}, false, ASummary});
    }
    FWake.notify_one();
}

void TJJTraceWriter::WaitForRoom()
{
    if (Backlog() <= FBacklogSpans)
        return;
    std::unique_lock Guard(FLock);
    if (FFinishing)
        return;
    const std::uint64_t Takes = FTakes;
    FDrainNow = true;
    FWake.notify_one();
    FTaken.wait(Guard, [&] { return FTakes != Takes || FFinishing; });
}

void TJJTraceWriter::Finish()
{
    if (!FThread.joinable())
        return;
    {
        std::lock_guard Guard(FLock);
        FFinishing = true;
    }
    FWake.notify_one();
    FThread.join();
}

std::string TJJTraceWriter::TakeFailure()
{
    std::lock_guard Guard(FLock);
    return std::exchange(FFailure, {});
}

void TJJTraceWriter::Loop() noexcept
{
    for (;;) {
        std::vector<TBatch> Batches;
        bool Last = false, Abandon = false;
        {
            std::unique_lock Guard(FLock);
            FWake.wait_for(Guard, std::chrono::milliseconds(CDrainMs),
                           [&] { return FFinishing || FDrainNow || !FCuts.empty(); });
            Last = FFinishing;
            Abandon = FAbandon;
            Batches = std::move(FCuts);
            FCuts.clear();
            FCutSpans.store(0, std::memory_order_relaxed);
            FDrainNow = false;
            if (!Abandon) {
                // After the cuts: they were taken before anything this take
                // finds. A failed allocation loses this batch, and the trace.
                try {
                    Batches.push_back({Take(), false, std::nullopt});
                } catch (const std::exception& E) {
                    Guard.unlock();
                    Failed(E.what());
                    Guard.lock();
                }
            }
            ++FTakes;
        }
        FTaken.notify_all();
        if (Abandon) {
            FFile.reset();   // the working files go; the path stays as published
            return;
        }
        Write(Batches, Last);
        if (Last)
            return;
    }
}

void TJJTraceWriter::Write(std::vector<TBatch>& ABatches, bool AClose)
{
    using TClock = std::chrono::steady_clock;
    try {
        for (TBatch& B : ABatches) {
            if (!FFile)
                return;   // stopped: what is recorded is dropped
            FFile->Add(B.Trace);
            B.Trace = {};
            if (B.Summary)
                FFile->AddSummary(*B.Summary);
            // Each copy costs the whole file: skip ends that come faster
            // than ten times the last copy took, so copying stays under a
            // tenth of the time however many runs there are. The last
            // state is always written, by Close.
            if (B.Publish && TClock::now() - FLastPublishEnd >= 10 * FLastPublishCost) {
                const auto Start = TClock::now();
                FFile->Publish();
                FLastPublishEnd = TClock::now();
                FLastPublishCost = FLastPublishEnd - Start;
            }
        }
        if (AClose && FFile) {
            FFile->Close();
            FFile.reset();
        }
    } catch (const std::exception& E) {
        Failed(E.what());
    }
}

void TJJTraceWriter::Failed(const std::string& AWhy)
{
    FFile.reset();
    {
        std::lock_guard Guard(FLock);
        if (FFailed)
            return;
        FFailed = true;
        FFailure = AWhy;
    }
    if (FOnFailure)
        FOnFailure();
}
