// The find bar's commands: the bar searches the open book itself.

#include "app/UnitFolvane.h"
#include "app/view/FindBar.h"

void TFrmFolvane::OpenFindBar()
{
    FindBar->OpenBar();
}

void TFrmFolvane::CloseFindBar()
{
    FindBar->CloseBar();
}

void TFrmFolvane::FindStep(bool forward)
{
    FindBar->FindStep(forward);
}
