#include "ui/SyncDispMsg.h"

#include "ui/Unit1.h"

void SyncDispMsg(TForm1* AForm, const std::string& AMsg)
{
    AForm->DispMsg(AMsg);
}
