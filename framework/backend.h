// What a backend provides: the framework's neutral headers declare it, one folder per platform
// implements it (win32/; posix/ with qt/), and the build picks the folders. Each backend's main
// file opens with this list, ticked: [x] implemented in that folder, [-] by the other folder of
// the same build, [ ] by none (each build has every item, once).
//
//   handle.h (the backend's own)  TWindowHandle, TApplicationHandle: the native window and
//                                 application behind the framework's classes
//   sysutils.h                    FileExists, DeleteFile, GetLastOSError, GetModuleName,
//                                 LowerCase
//   textfile.h                    RewritText, Close (each leaving SetInOutRes's result)
//   design.h                      LoadDesignResource
//   stdctrls.h                    TButton::CreateHandle, TButton::DestroyHandle
//   forms.h                       TForm::CreateHandle, DestroyHandle, Show, EnableControls, its
//                                 event loop handing each press of a button to TForm::Press;
//                                 TApplication::Initialize, Run, Terminate, ProcessMessages,
//                                 ShowException, DestroyHandle; DialogOwner
//   dialogs.h                     ShowMessagePos, UseLatestCommonDialogs, MessageLanguage
#pragma once

#include "handle.h" // the backend's, found through the build's include path
