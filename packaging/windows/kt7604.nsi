; The installer of the Windows programs: makensis -DVERSION=... -DSTAGE=<folder> -DOUTFILE=...
; STAGE is the folder of the portable zip (tools/windows/package.sh), with files.nsh beside it
; listing what it holds, so that the uninstaller removes exactly what was installed. The
; user's own settings (%APPDATA%\kt7604) are never touched. /S installs and uninstalls
; without a question.
; A 64-bit installer, as the programs are.
Target amd64-unicode
!include "x64.nsh"
!include "${STAGE}/../files.nsh"

Name "KT7604 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KT7604"
InstallDirRegKey HKLM "Software\KT7604" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "KT7604 ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KT7604"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "KT7604 needs a 64-bit Windows."
    Abort
  ${EndIf}
FunctionEnd

Section "KT7604"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !insertmacro KT7604_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\KT7604"
  CreateShortcut "$SMPROGRAMS\KT7604\KT7604.lnk" "$INSTDIR\kt7604.exe"
  CreateShortcut "$SMPROGRAMS\KT7604\Uninstall KT7604.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\KT7604" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KT7604 ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KT7604"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kt7604.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${KT7604_SIZE_KB}
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\KT7604\KT7604.lnk"
  Delete "$SMPROGRAMS\KT7604\Uninstall KT7604.lnk"
  RMDir "$SMPROGRAMS\KT7604"
  !insertmacro KT7604_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\KT7604"
SectionEnd
