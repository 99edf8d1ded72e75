; The Windows installer, built by scripts/package-windows with Debian's NSIS. The script defines
; VERSION (as in 0.1.0), OUTFILE, SIZE_KB (the installed files' size), ICON (the program's icon),
; LICENCE (the licence page's text: the program's licence and the list of the libraries' own),
; UNINSTALL (uninstall.exe, built from uninstall.cpp), and FILES and REMOVALS, two generated lists: the package folder's files as File commands, and the
; same files and their folders as InstalledFile and InstalledFolder entries, which the uninstaller
; both checks and removes. The uninstaller removes exactly what was installed: a wildcard Delete
; leaves files behind under Wine, and it would take the user's own files too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include "${__FILEDIR__}\screen_saver.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\earth-demo"
!define SHORTCUT "$SMPROGRAMS\Earth Demo.lnk"
!define PROGRAM "$INSTDIR\earth-demo.exe"
!define IN_USE "Earth Demo is running, or one of its files is in use"

Name "Earth Demo ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Earth Demo ${VERSION}"
InstallDir "$PROGRAMFILES64\earth-demo"
; Where an installed version is: a new one goes there, in its place.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Earth Demo"
VIAddVersionKey /LANG=1033 "FileDescription" "Earth Demo ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "The earth-demo developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) The earth-demo developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks nothing of the user to accept: the page informs, its button goes on.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Earth Demo is free software under the MIT licence. The \
  libraries it uses come with their own licences, which it installs in its licenses folder."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Earth Demo"
!define MUI_FINISHPAGE_RUN_FUNCTION RunDemo
!insertmacro ScreenSaverFinishOption
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A 64-bit program installed for every user: the 64-bit registry, the shared Start menu.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The program finds data\ in its working folder, which Exec takes from the output folder.
Function RunDemo
  SetOutPath "$INSTDIR"
  Exec '"${PROGRAM}"'
FunctionEnd

; Removes an installed version with its own uninstaller, wherever it is, so that one copy and one
; entry in Add or Remove Programs remain, and what the new version no longer ships goes with it.
; While that version runs, nothing is removed: the user may close it and retry; a silent
; installation ends with exit code 2.
Function RemoveInstalledVersion
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the installed version in $0"
  ${Do}
    ClearErrors
    ${If} ${FileExists} "$0\uninstall-core.exe"
      ExecWait '"$0\uninstall.exe" /S' $1
    ${Else}
      ; A version whose uninstall.exe is the uninstaller itself, which returns at once unless it
      ; runs in place, and then leaves its own file.
      ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${EndIf}
    ${If} ${Errors}
      StrCpy $1 "not started"
    ${EndIf}
    ; 3010: removed, but for the folder, which goes at the next restart.
    ${If} $1 == 0
    ${OrIf} $1 == 3010
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The installed Earth Demo in $0 could not be \
      removed: it is running, or one of its files is in use.$\r$\n$\r$\nClose it and choose \
      Retry, or Cancel to leave it as it is." /SD IDCANCEL IDRETRY retry
    DetailPrint "The installed version was not removed (exit code $1): nothing was changed."
    SetErrorLevel 2
    Abort
    retry:
  ${Loop}
  Delete "$0\uninstall.exe"
  RMDir "$0"
FunctionEnd

Section "Earth Demo"
  Call RemoveInstalledVersion
  !include "${FILES}"
  ; The shortcut's working folder is the output folder when it is made: the program finds data\
  ; there.
  SetOutPath "$INSTDIR"
  ; uninstall.exe runs the uninstaller in place and waits for it (packaging/windows/uninstall.cpp).
  WriteUninstaller "$INSTDIR\uninstall-core.exe"
  File "/oname=uninstall.exe" "${UNINSTALL}"
  CreateShortcut "${SHORTCUT}" "${PROGRAM}" "" "${PROGRAM}" 0
  !insertmacro InstallScreenSaver

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Earth Demo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The earth-demo developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${PROGRAM}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The first installed file that cannot be opened for writing, in $0, or "": a running program's
; files and a file another program holds cannot be deleted either.
!macro InstalledFile path
  ${If} $0 == ""
  ${AndIf} ${FileExists} "${path}"
    ClearErrors
    FileOpen $1 "${path}" a
    ${If} ${Errors}
      StrCpy $0 "${path}"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend
!macro InstalledFolder path
!macroend
Function un.FindFileInUse
  StrCpy $0 ""
  !include "${REMOVALS}"
FunctionEnd
!macroundef InstalledFile
!macroundef InstalledFolder

; Nothing is removed while a file is in use: the user may close the program and retry; a silent
; removal ends with exit code 2 and leaves the installation whole.
Function un.WaitUntilNothingInUse
  ${Do}
    Call un.FindFileInUse
    ${If} $0 == ""
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${IN_USE}:$\r$\n$0$\r$\n$\r$\nClose it and \
      choose Retry, or Cancel to leave Earth Demo installed." /SD IDCANCEL IDRETRY retry
    DetailPrint "${IN_USE} ($0): nothing was removed."
    SetErrorLevel 2
    Abort
    retry:
  ${Loop}
FunctionEnd

!macro InstalledFile path
  Delete "${path}"
!macroend
!macro InstalledFolder path
  RMDir "${path}"
!macroend
Section "Uninstall"
  Call un.WaitUntilNothingInUse
  Delete "${SHORTCUT}"
  !insertmacro UninstallScreenSaver
  !include "${REMOVALS}"
  ${If} $EXEDIR != $INSTDIR
    ; Started as it is rather than through uninstall.exe, the uninstaller runs as a copy of itself
    ; in a temporary folder, which NSIS leaves for the next restart to remove. Measured under
    ; Wine: the empty folder stayed after the restart unless it is named for removal here too.
    ; Run in place, by uninstall.exe, it leaves its own file and the folder to that.
    Delete "$INSTDIR\uninstall-core.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir /REBOOTOK "$EXEDIR"
    ; Only when empty: files the user put there stay, and so does the folder.
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
