// The body of the closure TForm1::ThreadDispMsg hands to the UI thread.
#pragma once

#include <string>

class TForm1;

// Runs on the UI thread: adds AMsg to AForm's log.
void SyncDispMsg(TForm1* AForm, const std::string& AMsg);
