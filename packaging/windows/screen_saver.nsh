; The screen saver's part of the installer (installer.nsi includes it; pack defines SCREEN_SAVER,
; the system folder's earth-demo.scr, built from screen_saver.cpp). The Screen Saver settings list
; the .scr files of the system folder; that one starts the installed earth-demo.scr in the folder
; named in the registry. The finish page offers to make it the current screen saver (off by
; default); the uninstaller removes it and, when it is still the current one, restores the choice
; it replaced.

!define SAVER_FILE "$SYSDIR\earth-demo.scr"
!define SAVER_KEY "Software\earth-demo"
!define DESKTOP_KEY "Control Panel\Desktop"

; Before MUI_PAGE_FINISH: the finish page's second check box.
!macro ScreenSaverFinishOption
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowScreenSaverOption
  !define MUI_FINISHPAGE_SHOWREADME
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Make Earth Demo the screen saver"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeScreenSaverCurrent
!macroend

; An installer made without SCREEN_SAVER (as the tests make an older version's) installs none.
!macro InstallScreenSaver
  !ifdef SCREEN_SAVER
    ${If} $MultiUser.InstallMode == AllUsers
      File "/oname=${SAVER_FILE}" "${SCREEN_SAVER}"
      WriteRegStr HKLM "${SAVER_KEY}" "ScreenSaverFolder" "$INSTDIR"
    ${EndIf}
  !endif
!macroend

; After MUI_PAGE_FINISH, which declares its controls: the option to make the screen saver current
; is shown only where it was installed.
!macro ScreenSaverFinishFunctions
  Function ShowScreenSaverOption
    ${If} $MultiUser.InstallMode != AllUsers
      ShowWindow $mui.FinishPage.ShowReadme ${SW_HIDE}
    ${EndIf}
  FunctionEnd
!macroend

; The choice it replaces is kept, also when there was none, so that the uninstaller can restore it.
Function MakeScreenSaverCurrent
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != "${SAVER_FILE}"
    WriteRegStr HKCU "${SAVER_KEY}" "PreviousScreenSaver" "$0"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "${SAVER_FILE}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
FunctionEnd

!macro UninstallScreenSaver
  ${If} $MultiUser.InstallMode == AllUsers
    Delete "${SAVER_FILE}"
    DeleteRegKey HKLM "${SAVER_KEY}"
  ${EndIf}
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "${SAVER_FILE}"
    ReadRegStr $1 HKCU "${SAVER_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${SAVER_KEY}"
!macroend
