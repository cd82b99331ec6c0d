; The Windows installer, built by package.sh:
;   makensis -INPUTCHARSET UTF8 -DSTAGE=<program folder> -DOUTFILE=<setup.exe> -DVERSION=<x.y> installer.nsi
; It installs for the current user, without administrator rights, under
; %LOCALAPPDATA%\Programs, where the program may write its store (sqlite.db,
; in the working directory, which the shortcuts set to the program's folder)
; and its log (logs\ beside the program).
; A 64-bit installer, like the program (and so Wine needs no 32-bit part).
Target amd64-unicode
!include "MUI2.nsh"

!define APP_NAME "Журнал МЗО-И"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MzoJournal"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma

!define MUI_ICON "${STAGE}\mzo.ico"
!define MUI_UNICON "${STAGE}\mzo.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\mzo.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить ${APP_NAME}"
; The last page says which message files were kept ($MessagesText is empty
; when none was).
!define MUI_FINISHPAGE_TEXT "${APP_NAME} установлен.$MessagesText"
!define MUI_UNCOMPONENTSPAGE_TEXT_TOP "Программа удаляется всегда. База событий и журнал работы остаются, если не отметить их."

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Message files the user changed (codes added to them) survive an update and
; an uninstall. The installer notes each shipped file's time in the
; registry; a file whose time differs from the note (or with no note, from
; an installer before this one) counts as the user's: an update keeps it and
; puts the new one beside it as <name>.new, an uninstall leaves it.
Var MessagesKept
Var MessagesText

!macro KEEP_USER_MESSAGES NAME ID
  IfFileExists "$INSTDIR\messages\${NAME}" 0 keep_done_${ID}
  GetFileTime "$INSTDIR\messages\${NAME}" $0 $1
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "MessagesTime ${NAME}"
  StrCmp "$0:$1" $2 keep_done_${ID}
  Delete "$INSTDIR\messages\${NAME}.user"
  Rename "$INSTDIR\messages\${NAME}" "$INSTDIR\messages\${NAME}.user"
  StrCpy $MessagesKept "$MessagesKept ${NAME}"
  keep_done_${ID}:
!macroend

; After the files are in place: a kept file back in its place, the new one
; beside it; otherwise the new file's time noted.
!macro PLACE_MESSAGES NAME ID
  IfFileExists "$INSTDIR\messages\${NAME}.user" 0 place_new_${ID}
  Delete "$INSTDIR\messages\${NAME}.new"
  Rename "$INSTDIR\messages\${NAME}" "$INSTDIR\messages\${NAME}.new"
  Rename "$INSTDIR\messages\${NAME}.user" "$INSTDIR\messages\${NAME}"
  Goto place_done_${ID}
  place_new_${ID}:
  GetFileTime "$INSTDIR\messages\${NAME}" $0 $1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MessagesTime ${NAME}" "$0:$1"
  place_done_${ID}:
!macroend

; An uninstall removes a message file only when it is the one installed.
!macro REMOVE_UNCHANGED_MESSAGES NAME ID
  IfFileExists "$INSTDIR\messages\${NAME}" 0 remove_done_${ID}
  GetFileTime "$INSTDIR\messages\${NAME}" $0 $1
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "MessagesTime ${NAME}"
  StrCmp "$0:$1" $2 0 remove_done_${ID}
  Delete "$INSTDIR\messages\${NAME}"
  remove_done_${ID}:
  Delete "$INSTDIR\messages\${NAME}.new"
!macroend

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${APP_NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"

Section "Программа"
  SectionIn RO
  StrCpy $MessagesKept ""
  !insertmacro KEEP_USER_MESSAGES "PVN_Messages.txt" pvn
  !insertmacro KEEP_USER_MESSAGES "MZO_Messages.txt" mzo
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  !insertmacro PLACE_MESSAGES "PVN_Messages.txt" pvn
  !insertmacro PLACE_MESSAGES "MZO_Messages.txt" mzo
  StrCpy $MessagesText ""
  StrCmp $MessagesKept "" +2
  StrCpy $MessagesText "$\r$\n$\r$\nИзменённые вами файлы сообщений сохранены:$MessagesKept (папка messages). Новые файлы из этой версии лежат рядом с окончанием .new: перенесите из них новые коды в свои файлы."
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; A shortcut's working directory is the output path at its creation.
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\${APP_NAME}"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk" "$INSTDIR\mzo.exe" "" "$INSTDIR\mzo.ico"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}\Удалить ${APP_NAME}.lnk" "$INSTDIR\uninstall.exe"
  ; The guide without starting the program (a start empties the event
  ; store): as text in Notepad, which every Windows has; F1 in the program
  ; shows it with its pictures.
  CreateShortcut "$SMPROGRAMS\${APP_NAME}\Руководство пользователя.lnk" "$WINDIR\notepad.exe" \
    '"$INSTDIR\docs\руководство-пользователя.md"'
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\mzo.exe" "" "$INSTDIR\mzo.ico"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mzo.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the installer put there, and nothing the user made.
Section "un.Программа"
  SectionIn RO
  Delete "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk"
  Delete "$SMPROGRAMS\${APP_NAME}\Удалить ${APP_NAME}.lnk"
  Delete "$SMPROGRAMS\${APP_NAME}\Руководство пользователя.lnk"
  RMDir "$SMPROGRAMS\${APP_NAME}"
  Delete "$DESKTOP\${APP_NAME}.lnk"
  Delete "$INSTDIR\mzo.exe"
  Delete "$INSTDIR\mzo-read.exe"
  Delete "$INSTDIR\mzo.ico"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\translations"
  ; Message files the user changed stay, and with them their folder.
  !insertmacro REMOVE_UNCHANGED_MESSAGES "PVN_Messages.txt" pvn
  !insertmacro REMOVE_UNCHANGED_MESSAGES "MZO_Messages.txt" mzo
  RMDir "$INSTDIR\messages"
  RMDir /r "$INSTDIR\logo"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\uninstall.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Stays while the store or the log is left in it.
  RMDir "$INSTDIR"
SectionEnd

; Off unless the user ticks it (also in a silent uninstall).
Section /o "un.База событий и журнал работы (sqlite.db, logs)"
  Delete "$INSTDIR\sqlite.db"
  Delete "$INSTDIR\sqlite.db-wal"
  Delete "$INSTDIR\sqlite.db-shm"
  Delete "$INSTDIR\sqlite.db-journal"
  Delete "$INSTDIR\sqlite.db.lock"
  RMDir /r "$INSTDIR\logs"
  RMDir "$INSTDIR"
SectionEnd
