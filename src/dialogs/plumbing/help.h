// Context help from the printer's help file: the Help button (id 9) of every printer dialog opens
// the file at the dialog's topic, and a help request on a control shows its pop-up.
//
// The help file is the one named in the printer's driver information, else the folder of the
// printer's data file with install define 100 and ".HLP"; without either there is no help and no
// Help button.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

#define HELP_BUTTON_ID IDHELP  // 9
#define HELP_FILE_SIZE MAX_PATH
#define INSTALL_DEFINE_HELP 100  // base name of the help file beside the data file

// Nonzero when the printer of the block has a help file; with a buffer, its path cut to size - 1
// characters and terminated.
BOOL HelpFilename(LPSTR buffer, const DlgData* dialogData, int size);
// The pop-up help number of a control: template id x 65536 + 16-bit control id.
LONG ContextHelpId(LONG dialogId, LONG controlId);
// Shows the pop-up help of the control named in `info` (WM_HELP's parameter). Nothing without
// help information, a positive number or a help file.
void ContextHelp(HWND dialog, const DlgData* dialogData, LONG dialogId, const HELPINFO* info);

// The steps each printer dialog takes. HelpInitDialog at WM_INITDIALOG hides the Help button when
// the printer has no help file. HelpTopic opens the file at `topicId` (the dialog's template id;
// AdvancedDlg for the language dialog and the printer settings).
void HelpInitDialog(HWND dialog, const DlgData* dialogData);
void HelpTopic(HWND dialog, const DlgData* dialogData, LONG topicId);
// Both help messages of a dialog procedure: the Help button's click (topic `topicId`) and WM_HELP
// (pop-ups numbered from `dialogId`). TRUE when the message was one of them.
BOOL HelpMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const DlgData* dialogData, LONG dialogId,
                 LONG topicId);
