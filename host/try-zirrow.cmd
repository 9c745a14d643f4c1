@echo off
rem try-zirrow.cmd - tries Zirrow without Tolvo: starts the reference host (refhost.exe), a
rem small clipboard-history window around the plug-in, with Zirrow.tvc from this folder and
rem the sample settings. Changes made in its settings dialog are kept in refhost.ini here.
setlocal
cd /d "%~dp0"
if not exist "%~dp0refhost.ini" copy "%~dp0sample-settings.ini" "%~dp0refhost.ini" >nul
start "Zirrow reference host" "%~dp0refhost.exe" --interactive --ini "%~dp0refhost.ini" "%~dp0Zirrow.tvc"
