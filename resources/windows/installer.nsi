; The Windows installer, packed by `cmake --build <build> --target installer` (makensis), which
; passes every -D below. Per machine into Program Files, a Start menu entry, an uninstaller, and
; the inbound firewall rule that lets late discovery replies in. Silent with /S (and /D=<folder>);
; /ADDTOPATH ticks the option, unticked by default, that adds the program folder to the user's PATH
; so that the console companion zira-scan runs from any prompt.
;
; The user's saved devices and theme are the program's preference store, registry values under
; HKCU\Software\<ORGANISATION>\<PRODUCT_NAME>. Nothing here reads, writes or removes them: an
; upgrade, or an uninstall followed by a new install, finds them as they were.

Unicode true
!ifdef ZIRA_NSIS_TARGET
Target ${ZIRA_NSIS_TARGET}
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"
!include "StrFunc.nsh"
${StrStr}
${UnStrRep}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
!define UNINSTALLER "Uninstall.exe"
; Discovery replies are unicast datagrams to this port. Windows lets a reply to our broadcast in
; for about 3 s without a rule; the program listens for 3.3 s, and a first bind without a rule
; asks for an administrator.
!define DISCOVERY_PORT 30303
!define FIREWALL_RULE "${PRODUCT_NAME} (UDP ${DISCOVERY_PORT})"
; The user's own PATH, and the mark that this installation added the program folder to it.
!define USER_ENVIRONMENT "Environment"
!define ADDED_TO_PATH "AddedToUserPath"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
; The uninstaller is written while the installer is packed: signed then, so that Windows names its
; publisher when the program is removed as well.
!ifdef SIGN_COMMAND
!uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif
InstallDir "$PROGRAMFILES64\${PRODUCT_NAME}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestSupportedOS Win10
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${ORGANISATION}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador do ${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© ${ORGANISATION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; netsh from the real System32, also when a 32-bit installer runs on 64-bit Windows.
!macro Netsh ARGUMENTS
    ${DisableX64FSRedirection}
    nsExec::ExecToLog '"$WINDIR\System32\netsh.exe" ${ARGUMENTS}'
    Pop $0
    ${EnableX64FSRedirection}
!macroend

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "O ${PRODUCT_NAME} precisa do Windows de 64 bits." /SD IDOK
        Abort
    ${EndIf}
    ${IfNot} ${AtLeastWin10}
        MessageBox MB_ICONSTOP "O ${PRODUCT_NAME} precisa do Windows 10 ou mais recente." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ; An upgrade goes where the installed version is, unless /D names another folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT_NAME}"
        StrCpy $INSTDIR $0
    ${EndIf}
    Call SelectUserPathFromCommandLine
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "-Install"
    SetShellVarContext all

    ; An installed version is removed by its own uninstaller first, so that no file it had and
    ; this version lacks stays behind. It waits for it (_?= keeps it in place), then deletes it.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        DetailPrint "Removendo a versão instalada em $0"
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
    ${EndIf}

    SetOutPath "$INSTDIR"
    !include "${FILES_LIST}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${EXECUTABLE}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${ORGANISATION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXECUTABLE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; Inbound, for this program only, on the discovery port, on private and domain networks: the
    ; ones where an installer meets the devices. Public networks stay closed.
    !insertmacro Netsh 'advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    !insertmacro Netsh 'advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\${EXECUTABLE}" enable=yes protocol=UDP localport=${DISCOVERY_PORT} profile=private,domain'
    ${If} $0 != 0
        DetailPrint "Aviso: a regra do firewall não foi criada ($0); respostas de dispositivos podem se perder."
        SetErrorLevel 2
    ${EndIf}
SectionEnd

; After the program's section, whose upgrade runs the older uninstaller first. NSIS strings hold
; NSIS_MAX_STRLEN characters: a PATH that long is left alone rather than cut short.
Section /o "Adicionar a pasta do programa ao PATH do usuário (zira-scan no terminal)" SecUserPath
    ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
    ${StrStr} $1 ";$0;" ";$INSTDIR;"
    ${If} $1 == ""
        StrLen $2 "$0;$INSTDIR"
        ${If} $2 >= ${NSIS_MAX_STRLEN}
            DetailPrint "Aviso: o PATH do usuário é longo demais para ser alterado aqui; nada foi mudado."
            Return
        ${EndIf}
        ${If} $0 == ""
            StrCpy $0 "$INSTDIR"
        ${Else}
            StrCpy $0 "$0;$INSTDIR"
        ${EndIf}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$0"
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${ADDED_TO_PATH}" 1
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
SectionEnd

Function SelectUserPathFromCommandLine
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/ADDTOPATH" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecUserPath} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all

    ; Only what this installation added, and only that entry of the user's PATH.
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "${ADDED_TO_PATH}"
    ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
    StrLen $2 "$0"
    ${If} $1 == 1
    ${AndIf} $2 < ${NSIS_MAX_STRLEN}
        ${UnStrRep} $0 ";$0;" ";$INSTDIR;" ";"
        StrCpy $0 $0 "" 1
        StrCpy $0 $0 -1
        ${If} $0 == ""
            DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
        ${Else}
            WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$0"
        ${EndIf}
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}

    !insertmacro Netsh 'advfirewall firewall delete rule name="${FIREWALL_RULE}"'

    Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only if empty: whatever else is in the folder is not ours.
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
