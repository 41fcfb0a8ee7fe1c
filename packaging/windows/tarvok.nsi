; Tarvok's Windows installer, built by scripts/package-windows.sh with Debian's makensis:
;   makensis -DTARVOK_BIN_DIR=DIR -DTARVOK_WINDOWS_DIR=DIR -DTARVOK_OUTFILE=FILE tarvok.nsi
; TARVOK_BIN_DIR holds tarvok.exe and tarvok-cli.exe; TARVOK_WINDOWS_DIR the build's version.nsh
; and icons (cmake/WindowsResources.cmake).
;
; An administrator installs for all users (Program Files, HKLM), anyone else for themselves
; (%LOCALAPPDATA%\Programs, HKCU). SHCTX follows SetShellVarContext, so one set of registry
; writes serves both. The uninstaller removes exactly the files and keys written here.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
; An administrator is asked to elevate; anyone else runs as they are and installs for themselves.
RequestExecutionLevel highest

!include "${TARVOK_WINDOWS_DIR}/version.nsh"
!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define PRODUCT "Tarvok"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvok"
!define CLASSES "Software\Classes"
!define PROGID "Tarvok.Archive"
!define ENCRYPT_VERB "${CLASSES}\*\shell\Tarvok.Encrypt"
!define DECRYPT_VERB "${CLASSES}\${PROGID}\shell\Tarvok.Decrypt"
; SHCNE_ASSOCCHANGED: Explorer reloads file types, icons and context menus.
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT}"
OutFile "${TARVOK_OUTFILE}"
BrandingText "${PRODUCT} ${TARVOK_VERSION}"
; Files in use during an upgrade must fail the install, never be skipped silently.
AllowSkipFiles off

VIProductVersion "${TARVOK_VERSION_QUAD}"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey ProductVersion "${TARVOK_VERSION}"
VIAddVersionKey CompanyName "${TARVOK_PUBLISHER}"
VIAddVersionKey FileDescription "${PRODUCT} ${TARVOK_VERSION} Setup"
VIAddVersionKey FileVersion "${TARVOK_VERSION}"
VIAddVersionKey LegalCopyright "${TARVOK_PUBLISHER}"

!define MUI_ICON "${TARVOK_WINDOWS_DIR}/tarvok.ico"
!define MUI_UNICON "${TARVOK_WINDOWS_DIR}/tarvok.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvok.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files the installer writes into $INSTDIR, besides the uninstaller.
!macro TARVOK_INSTALLED_FILES OP
  !insertmacro ${OP} tarvok.exe "${TARVOK_BIN_DIR}/tarvok.exe"
  !insertmacro ${OP} tarvok-cli.exe "${TARVOK_BIN_DIR}/tarvok-cli.exe"
  !insertmacro ${OP} tvk-document.ico "${TARVOK_WINDOWS_DIR}/tvk-document.ico"
!macroend
!macro TARVOK_PUT NAME SOURCE
  File "/oname=${NAME}" "${SOURCE}"
!macroend
!macro TARVOK_REMOVE NAME SOURCE
  Delete "$INSTDIR\${NAME}"
!macroend

; A verb that starts the window once per selected file ("Player"): the first start opens the
; window, the others hand their file over to it.
!macro TARVOK_VERB KEY LABEL
  WriteRegStr SHCTX "${KEY}" "MUIVerb" "${LABEL}"
  WriteRegStr SHCTX "${KEY}" "Icon" "$INSTDIR\tarvok.exe,0"
  WriteRegStr SHCTX "${KEY}" "MultiSelectModel" "Player"
  WriteRegStr SHCTX "${KEY}\command" "" '"$INSTDIR\tarvok.exe" "%1"'
!macroend

Function .onInit
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ; /D= on the command line has set $INSTDIR already; it is kept.
  ${If} $0 == "Admin"
    SetShellVarContext all
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Tarvok"
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro TARVOK_INSTALLED_FILES TARVOK_PUT
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tarvok.exe" "" "$INSTDIR\tarvok.exe" 0

  ; .tvk files: their own icon, opened in the window, and "Decrypt with Tarvok".
  WriteRegStr SHCTX "${CLASSES}\.tvk" "" "${PROGID}"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "Tarvok encrypted file"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\tvk-document.ico"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell" "" "open"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open" "MultiSelectModel" "Player"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\tarvok.exe" "%1"'
  !insertmacro TARVOK_VERB "${DECRYPT_VERB}" "Decrypt with Tarvok"
  ; Every other file: "Encrypt with Tarvok"; Windows leaves it off .tvk files.
  !insertmacro TARVOK_VERB "${ENCRYPT_VERB}" "Encrypt with Tarvok"
  WriteRegStr SHCTX "${ENCRYPT_VERB}" "AppliesTo" "NOT System.FileExtension:=.tvk"

  ; Apps & features.
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${TARVOK_VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${TARVOK_PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tarvok.exe,0"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

; Deletes KEY only when nothing is left in it: a parent we may have created, or one another
; program also writes to. (Enumerating an empty key sets the error flag, so it is not asked.)
!macro TARVOK_DELETE_KEY_IF_EMPTY KEY
  EnumRegKey $0 SHCTX "${KEY}" 0
  EnumRegValue $1 SHCTX "${KEY}" 0
  ${If} $0 == ""
  ${AndIf} $1 == ""
    DeleteRegKey SHCTX "${KEY}"
  ${EndIf}
!macroend

Function un.onInit
  SetRegView 64
  ; The install for all users recorded its folder under HKLM.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Tarvok was installed for all users: only an administrator can remove it." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro TARVOK_INSTALLED_FILES TARVOK_REMOVE
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: anything the user put in the folder stays, and so does the folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegKey SHCTX "${ENCRYPT_VERB}"
  !insertmacro TARVOK_DELETE_KEY_IF_EMPTY "${CLASSES}\*\shell"
  !insertmacro TARVOK_DELETE_KEY_IF_EMPTY "${CLASSES}\*"
  DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
  ; .tvk may have been taken over by another program since: then it is left to that one.
  ReadRegStr $0 SHCTX "${CLASSES}\.tvk" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "${CLASSES}\.tvk" ""
    !insertmacro TARVOK_DELETE_KEY_IF_EMPTY "${CLASSES}\.tvk"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINST_KEY}"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
