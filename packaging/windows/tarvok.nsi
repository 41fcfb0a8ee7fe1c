; Tarvok's Windows installer, built by scripts/package-windows.sh with Debian's makensis:
;   makensis -DTARVOK_BIN_DIR=DIR -DTARVOK_WINDOWS_DIR=DIR -DTARVOK_OUTFILE=FILE tarvok.nsi
; TARVOK_BIN_DIR holds tarvok.exe and tarvok-cli.exe; TARVOK_WINDOWS_DIR the build's version.nsh,
; icons and side picture (cmake/WindowsResources.cmake).
;
; An administrator installs for all users (Program Files, HKLM), anyone else for themselves
; (%LOCALAPPDATA%\Programs, HKCU). SHCTX follows SetShellVarContext, so one set of registry
; writes serves both. The uninstaller removes exactly the files and keys written here, and, when
; the user says so (a question, or /REMOVESETTINGS when silent), what the window wrote for the user
; who uninstalls: its settings key and its private folder.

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
!define MUI_WELCOMEFINISHPAGE_BITMAP "${TARVOK_WINDOWS_DIR}/tarvok-side.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${TARVOK_WINDOWS_DIR}/tarvok-side.bmp"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer may run elevated; a window started from it would too, and an elevated window
; takes no drop from the user's Explorer. Explorer starts it as the desktop's user instead.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunTarvokAsTheUser
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.AskAboutSettings
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; The files the installer writes into $INSTDIR, besides the uninstaller.
!macro TARVOK_INSTALLED_FILES OP
  !insertmacro ${OP} tarvok.exe "${TARVOK_BIN_DIR}/tarvok.exe"
  !insertmacro ${OP} tarvok-cli.exe "${TARVOK_BIN_DIR}/tarvok-cli.exe"
  !insertmacro ${OP} tvk-document.ico "${TARVOK_WINDOWS_DIR}/tvk-document.ico"
  ; The user guide, which the window's Help (F1) opens.
  !insertmacro ${OP} README.md "${__FILEDIR__}/../../README.md"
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

Function RunTarvokAsTheUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\tarvok.exe"'
FunctionEnd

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

; 1 when the user's own settings go too: asked on the confirm page, or /REMOVESETTINGS when silent.
Var RemoveSettings
; "all" or "current": the context the uninstall runs in, restored after the user's own folder.
Var ShellContext

Function un.onInit
  SetRegView 64
  StrCpy $RemoveSettings 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings 1
  ${EndIf}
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
    StrCpy $ShellContext all
  ${Else}
    SetShellVarContext current
    StrCpy $ShellContext current
  ${EndIf}
FunctionEnd

; Enter answers No, which keeps them, as a silent uninstall does.
Function un.AskAboutSettings
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Also remove your own Tarvok settings (the format last chosen for encryption)?$\n$\nYour files, encrypted or not, are not touched." /SD IDNO IDYES remove
  StrCpy $RemoveSettings 0
  Return
  remove:
  StrCpy $RemoveSettings 1
FunctionEnd

; What the window wrote for the user who uninstalls, not for every user of the machine. Qt's own
; file-dialog key (Software\QtProject) is shared by every Qt program and stays.
Function un.RemoveUserSettings
  DeleteRegKey HKCU "Software\${PRODUCT}"
  ; Qt's cache folder; the window's private folder in it holds only a lock and a token, left
  ; behind when a window was ended by force. A lock that cannot go is held by a window still open,
  ; whose token is then kept too.
  SetShellVarContext current
  Delete "$LOCALAPPDATA\cache\tarvok-instance\*-tarvok.lock"
  FindFirst $0 $1 "$LOCALAPPDATA\cache\tarvok-instance\*-tarvok.lock"
  FindClose $0
  ${If} $1 == ""
    Delete "$LOCALAPPDATA\cache\tarvok-instance\*-tarvok.token"
  ${EndIf}
  RMDir "$LOCALAPPDATA\cache\tarvok-instance"
  RMDir "$LOCALAPPDATA\cache"
  ${If} $ShellContext == "all"
    SetShellVarContext all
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
  ${If} $RemoveSettings == 1
    Call un.RemoveUserSettings
  ${EndIf}

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
