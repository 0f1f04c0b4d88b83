// The smallest program around the pattern, as a reader would write it after
// copying the files docs/reading.md lists: the main thread plays the UI
// thread (it serves Synchronize), one run of the designed numbers is made,
// and every line is printed as the window would add it to its log.
#include <cstdio>
#include <string>

#include "platform/Event.h"
#include "platform/Method.h"
#include "platform/Object.h"
#include "platform/Thread.h"
#include "work/uJJMgt.h"

class TPrinter {
public:
    bool Done = false;   // UI thread only

    // Any thread: the line is printed on the UI thread; the worker waits.
    void ThreadDispMsg(const std::string& AMsg)
    {
        plat::TThread::Synchronize([&AMsg] { std::printf("%s\n", AMsg.c_str()); });
    }
    // The worker that finished the last unit, under the coordinator's lock.
    void OnMgtStatusTing(TJJMgt*, TMgtStatus)
    {
        plat::TThread::Synchronize([this] { Done = true; });
    }
};

int main()
{
    TPrinter Printer;
    auto Mgt = plat::New<TJJMgt>();
    Mgt->OnMsg = plat::Bind<&TPrinter::ThreadDispMsg>(&Printer);
    Mgt->OnMgtStatus = plat::Bind<&TPrinter::OnMgtStatusTing>(&Printer);
    Mgt->StartWork();
    while (!Printer.Done)
        plat::TThread::CheckSynchronize(plat::INFINITE);
    // Freeing the coordinator stops and joins its workers, serving their
    // last hand-overs meanwhile.
    Mgt.reset();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
