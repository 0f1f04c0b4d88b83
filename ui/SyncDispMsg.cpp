// TForm1::SyncDispMsg: the body of the closure that ThreadDispMsg hands to
// the UI thread, which waits until it has run.
#include "ui/Unit1.h"

void TForm1::SyncDispMsg(const std::string& AMsg)
{
    DispMsg(AMsg);
}
