; The Windows installer, built by scripts/package-windows with Debian's NSIS. The script defines
; VERSION, OUTFILE, SIZE_KB (the installed files' size) and FILES and REMOVALS, two generated
; lists: the package folder's files as File commands, and the same files and their folders as
; Delete and RMDir commands for the uninstaller. The uninstaller removes exactly what was installed:
; a wildcard Delete leaves files behind under Wine, and it would take the user's own files too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\earth-demo"
!define SHORTCUT "$SMPROGRAMS\Earth Demo.lnk"

Name "Earth Demo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\earth-demo"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A 64-bit program installed for every user: the 64-bit registry, the shared Start menu.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Earth Demo"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the output folder when it is made: the program finds data\
  ; there.
  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\earth-demo.exe" "" "$INSTDIR\earth-demo.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Earth Demo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The earth-demo developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\earth-demo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  !include "${REMOVALS}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay, and so does the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The uninstaller runs as a copy of itself in a temporary folder, which NSIS leaves for the next
  ; restart to remove. Measured under Wine: the empty folder stayed after the restart unless it is
  ; named for removal here too. Not when run in place (_?=), where $EXEDIR is the install folder.
  StrCmp "$EXEDIR" "$INSTDIR" +2
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
