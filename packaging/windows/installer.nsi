; The Windows installer, built by scripts/package-windows with Debian's NSIS. The script defines
; VERSION (as in 0.1.0), OUTFILE, COPYRIGHT (the licence's copyright line), ICON (the program's
; icon), LICENCE (the licence page's text: the program's licence and the list of the libraries'
; own), UNINSTALL (uninstall.exe, built from uninstall.cpp), and FILES and REMOVALS, two generated
; lists: the package folder's files as File commands, and the same files and their folders as
; InstalledFile and InstalledFolder entries. Each use of REMOVALS defines the two macros for its
; purpose: the uninstaller checks and removes the files, the installer removes what a failed
; installation wrote and lists them in uninstall.lst. Exactly what was installed is removed: a
; wildcard Delete leaves files behind under Wine, and it would take the user's own files too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\earth-demo"

; For every user (administrators only: Program Files, HKLM, the shared Start menu) or for the
; current user alone (no administrator: the user's own programs folder, HKCU, the user's Start
; menu), chosen on a page of its own or by /AllUsers and /CurrentUser. The default is every user
; for an administrator, and the mode of an installed version; the setup and the uninstaller ask
; for elevation only when the account is an administrator's. SHCTX, $SMPROGRAMS and $INSTDIR
; follow the mode.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Earth Demo"
; Where an installed version is: a new one goes there, in its place.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_FUNCTION SetMode
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include "${__FILEDIR__}\screen_saver.nsh"

!define SHORTCUT "$SMPROGRAMS\Earth Demo.lnk"
!define PROGRAM "$INSTDIR\earth-demo.exe"
!define IN_USE "Earth Demo is running, or one of its files is in use"
; The exit codes besides NSIS's own (0 installed, 1 cancelled by the user).
!define EXIT_IN_USE 2
!define EXIT_NOT_WRITTEN 3
!define EXIT_NEWER_INSTALLED 4

Name "Earth Demo ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Earth Demo ${VERSION}"
; A file that cannot be written fails the installation (Retry or Cancel; silently: Cancel), rather
; than being skipped.
AllowSkipFiles off
ShowInstDetails show
; Drawn at the display's resolution, not scaled up blurred above 100 %.
ManifestDPIAware true
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Earth Demo"
VIAddVersionKey /LANG=1033 "FileDescription" "Earth Demo ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "The earth-demo developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks nothing of the user to accept: the page informs, its button goes on.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Earth Demo is free software under the MIT licence. The \
  libraries it uses come with their own licences, which it installs in its licenses folder."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Earth Demo"
!define MUI_FINISHPAGE_RUN_FUNCTION RunDemo
!insertmacro ScreenSaverFinishOption
!insertmacro MUI_PAGE_FINISH
!insertmacro ScreenSaverFinishFunctions

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; 1 once the installation has begun to write its files: a failure then removes them.
Var Writing
; The entry's root as uninstall.lst names it: HKLM or HKCU.
Var EntryRoot

; A 64-bit program: the 64-bit registry.
Function .onInit
  SetRegView 64
  ; /D= has set $INSTDIR by now, which MultiUser.nsh replaces with its mode's default folder.
  StrCpy $R0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $R0 != ""
    StrCpy $INSTDIR $R0
  ${EndIf}
  Call RefuseDowngrade
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Called by MultiUser.nsh whenever the installer's mode is set.
Function SetMode
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $EntryRoot HKLM
  ${Else}
    StrCpy $EntryRoot HKCU
  ${EndIf}
FunctionEnd

; An older version over a newer one only when the user says so: interactively a question, silently
; only with /ALLOWDOWNGRADE; otherwise nothing changes and the exit code is 4.
Function RefuseDowngrade
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 == ""
    Return
  ${EndIf}
  ${VersionCompare} "$0" "${VERSION}" $1
  ${If} $1 != 1
    Return
  ${EndIf}
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} "$2" "/ALLOWDOWNGRADE" $3
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "Earth Demo $0, a newer version, is installed. Replace it \
    with the older version ${VERSION}?" /SD IDNO IDYES downgrade
  SetErrorLevel ${EXIT_NEWER_INSTALLED}
  Quit
  downgrade:
FunctionEnd

; The demo runs as the user, never with the installer's elevation: Explorer, the user's own shell,
; opens its shortcut, whose working folder is the installation folder, where data\ is.
Function RunDemo
  Exec '"$WINDIR\explorer.exe" "${SHORTCUT}"'
FunctionEnd

; Removes an installed version with its own uninstaller, wherever it is, so that one copy and one
; entry in Add or Remove Programs remain, and what the new version no longer ships goes with it.
; While that version runs, nothing is removed: the user may close it and retry; a silent
; installation ends with exit code 2. A copy that lacks its uninstaller loses the files this
; version installs, and the new version goes over it.
Function RemoveInstalledVersion
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$0\uninstall.exe"
  ${OrIfNot} ${FileExists} "$0\uninstall-core.exe"
    DetailPrint "The installed version in $0 lacks its uninstaller: installing over it."
    Push $INSTDIR
    StrCpy $INSTDIR $0
    Call RemoveInstalledFiles
    Pop $INSTDIR
    Return
  ${EndIf}
  DetailPrint "Removing the installed version in $0"
  ${Do}
    ClearErrors
    ExecWait '"$0\uninstall.exe" /S' $1
    ${If} ${Errors}
      StrCpy $1 "not started"
    ${EndIf}
    ; 3010: removed, but for the folder, which goes at the next restart.
    ${If} $1 == 0
    ${OrIf} $1 == 3010
      ${Break}
    ${EndIf}
    ${If} $1 == ${EXIT_IN_USE}
      StrCpy $2 "it is running, or one of its files is in use"
    ${Else}
      StrCpy $2 "its uninstaller ended with $1"
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The installed Earth Demo in $0 could not be \
      removed: $2.$\r$\n$\r$\nChoose Retry to try again, or Cancel to leave it as it is." \
      /SD IDCANCEL IDRETRY retry
    DetailPrint "The installed version was not removed ($2): nothing was changed."
    SetErrorLevel ${EXIT_IN_USE}
    Abort
    retry:
  ${Loop}
  Delete "$0\uninstall.exe"
  RMDir "$0"
FunctionEnd

Section "Earth Demo"
  Call RemoveInstalledVersion
  StrCpy $Writing 1
  !include "${FILES}"
  ; The shortcut's working folder is the output folder when it is made: the program finds data\
  ; there.
  SetOutPath "$INSTDIR"
  ; uninstall.exe runs the uninstaller in place and waits for it (packaging/windows/uninstall.cpp).
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall-core.exe"
  File "/oname=uninstall.exe" "${UNINSTALL}"
  Call WriteRemovalList
  ${If} ${Errors}
    DetailPrint "The uninstaller could not be written into $INSTDIR."
    Abort
  ${EndIf}
  CreateShortcut "${SHORTCUT}" "${PROGRAM}" "" "${PROGRAM}" 0
  !insertmacro InstallScreenSaver

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Earth Demo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The earth-demo developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "${PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ; Every file in the folder, the uninstallers included, in KB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The installed files and folders, removed from $INSTDIR: what a failed installation wrote, and
; an installed copy whose own uninstaller is missing.
!macro InstalledFile path
  Delete "${path}"
!macroend
!macro InstalledFolder path
  RMDir "${path}"
!macroend
Function RemoveInstalledFiles
  !include "${REMOVALS}"
  Delete "$INSTDIR\uninstall.lst"
  Delete "$INSTDIR\uninstall-core.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
FunctionEnd
!macroundef InstalledFile
!macroundef InstalledFolder

; uninstall.lst, from which uninstall.exe removes the installation when the uninstaller is missing:
; the entry, the shortcut, then the files and their folders, in UTF-16 with a byte order mark.
!macro InstalledFile path
  FileWriteUTF16LE $9 "file ${path}$\r$\n"
!macroend
!macro InstalledFolder path
  FileWriteUTF16LE $9 "folder ${path}$\r$\n"
!macroend
Function WriteRemovalList
  FileOpen $9 "$INSTDIR\uninstall.lst" w
  FileWriteUTF16LE /BOM $9 "key $EntryRoot\${UNINSTALL_KEY}$\r$\n"
  FileWriteUTF16LE $9 "shortcut ${SHORTCUT}$\r$\n"
  !include "${REMOVALS}"
  FileClose $9
FunctionEnd
!macroundef InstalledFile
!macroundef InstalledFolder

; A file that could not be written: what was written is removed, and no entry or shortcut stays.
Function .onInstFailed
  ${If} $Writing == 1
    Call RemoveInstalledFiles
    Delete "${SHORTCUT}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    SetErrorLevel ${EXIT_NOT_WRITTEN}
  ${EndIf}
FunctionEnd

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
    SetErrorLevel ${EXIT_IN_USE}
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
  Delete "$INSTDIR\uninstall.lst"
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
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
