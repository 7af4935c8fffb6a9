/* Kestrix K2 plug-in interface: the host functions (KXA_) a plug-in binds by
 * name from the host's executable, and the callbacks (KXC_) it exports.
 * Texts are zero-terminated Shift-JIS (CP932). A text returned as `char*` is
 * allocated by the host with KXA_Alloc and freed by the caller with KXA_Free;
 * NULL means "none". Handles are opaque pointer-sized values. Functions
 * answering int answer non-zero for success unless their comment says more. */
#ifndef KESTRIX_KXA_H
#define KESTRIX_KXA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calling convention of the mail client's functions and of the plug-in
 * functions it calls (the callbacks, the exported entry points, command
 * procedures): the plain Windows calls (stdcall) on Windows; elsewhere the
 * platform's own. */
#if defined(_WIN32)
#define KX_CALL __stdcall
#else
#define KX_CALL
#endif

typedef intptr_t KXHANDLE;
typedef void(KX_CALL* KXCommandProc)(KXHANDLE window, int commandId);
typedef int(KX_CALL* KXUICallbackProc)(KXHANDLE window, int commandId);
/* The shapes of the text and file converters below. */
typedef char*(KX_CALL* KXTextConverter)(const char* text, int encode);
typedef int(KX_CALL* KXFileConverter)(const char* outFile, const char* inFile, int encode);

/* Host functions, in binding order. The X-macro keeps the declaration, the
 * binding table and the host's export list in step. */
#define KXA_FUNCTIONS(X)                                                                         \
  X(int, KXA_NextUnread, (int backScroll, int goNext))                                           \
  X(char*, KXA_GetVersion, (void))                                                                \
  X(int, KXA_Command, (KXHANDLE window, const char* command))                                    \
  X(int, KXA_GetWindowHandles, (KXHANDLE * main, KXHANDLE * tree, KXHANDLE * list, KXHANDLE * view)) \
  X(int, KXA_RegisterCommand, (const char* help, int menuType, KXCommandProc proc))              \
  X(int, KXA_RegisterUICallback, (int commandId, KXUICallbackProc proc))                         \
  X(char*, KXA_GetDataFolder, (void))                                                             \
  X(char*, KXA_GetTempFolder, (void))                                                             \
  X(char*, KXA_GetCurrentMailBox, (void))                                                         \
  X(int, KXA_SetCurrentMailBox, (const char* mailBox))                                           \
  X(char*, KXA_GetCurrentFolder, (void))                                                          \
  X(int, KXA_SetCurrentFolder, (const char* folderId))                                           \
  X(char*, KXA_GetFolderDisplayName, (const char* folderId))                                     \
  X(int, KXA_SetMessageText, (KXHANDLE window, const char* text))                                \
  X(char*, KXA_GetCurrentMail, (void))                                                            \
  X(int, KXA_SetCurrentMail, (const char* mailId))                                               \
  X(int, KXA_GetNextMail, (int start, char* buffer, int size, int selected))                     \
  X(int, KXA_SetSel, (const char* mailId, int select))                                           \
  X(int, KXA_AppendMessage, (const char* folderId, const char* data))                            \
  X(int, KXA_MoveSelectedMessages, (const char* folderId, int copy))                             \
  X(int, KXA_GetStatus, (const char* mailId))                                                    \
  X(KXHANDLE, KXA_ComposeMail, (const char* url))                                                \
  X(char*, KXA_GetSource, (const char* mailId))                                                  \
  X(int, KXA_SetSource, (const char* mailId, const char* source))                                \
  X(char*, KXA_GetHeader, (const char* mailId))                                                  \
  X(char*, KXA_GetText, (char* mimeType, int size))                                              \
  X(int, KXA_SetText, (int mode, const char* text))                                              \
  X(int, KXA_GetSpecifiedHeader, (const char* field, char* buffer, int size))                    \
  X(int, KXA_SetSpecifiedHeader, (const char* field, const char* value))                         \
  X(int, KXA_CompGetCharSet, (KXHANDLE window, char* buffer, int size))                          \
  X(char*, KXA_CompGetSource, (KXHANDLE window))                                                  \
  X(char*, KXA_CompGetHeader, (KXHANDLE window))                                                  \
  X(int, KXA_CompGetSpecifiedHeader, (KXHANDLE window, const char* field, char* buffer, int size)) \
  X(int, KXA_CompSetSpecifiedHeader, (KXHANDLE window, const char* field, const char* value))     \
  X(char*, KXA_CompGetText, (KXHANDLE window, char* mimeType, int size))                          \
  X(int, KXA_CompSetText, (KXHANDLE window, int mode, const char* text))                         \
  X(char*, KXA_CompGetAttachedFiles, (KXHANDLE window))                                           \
  X(int, KXA_CompAttachFile, (KXHANDLE window, const char* path, const char* mimeType))         \
  X(void*, KXA_Alloc, (int size))                                                                 \
  X(void*, KXA_ReAlloc, (void* block, int size))                                                  \
  X(void, KXA_Free, (void* block))                                                                \
  /* Text converters: direction 0 decodes into CP932, 1 encodes from it. */                      \
  X(char*, KXA_ISO_2022_JP, (const char* text, int encode))                                      \
  X(char*, KXA_EUC_JP, (const char* text, int encode))                                           \
  X(char*, KXA_UTF_8, (const char* text, int encode))                                            \
  X(char*, KXA_UTF_7, (const char* text, int encode))                                            \
  X(char*, KXA_ISO_8859_1, (const char* text, int encode))                                       \
  X(int, KXA_B64Convert, (const char* outFile, const char* inFile, int encode))                  \
  X(int, KXA_QPConvert, (const char* outFile, const char* inFile, int encode))                   \
  X(char*, KXA_B64Text, (const char* text, int encode))                                          \
  X(char*, KXA_QPText, (const char* text, int encode))                                           \
  X(int, KXA_MIMEHeader, (const char* in, char* charSet, char* out, int size, int encode))      \
  X(char*, KXA_SerializeRcpts, (const char* recipients))                                         \
  X(int, KXA_Connect, (int online))                                                               \
  X(int, KXA_SetStatus, (const char* mailId, int set, int reset))

#define KXA_DECLARE(ret, name, args) ret KX_CALL name args;
KXA_FUNCTIONS(KXA_DECLARE)
#undef KXA_DECLARE

/* Filter actions of KXC_OnBeforeFilter. */
enum { KX_ACTION_MOVE = 0, KX_ACTION_FORWARD = 6, KX_ACTION_ADD_HEADER = 8 };
/* Results of KXC_OnBeforeFilter. */
enum { KX_FILTER_NONE = 0, KX_FILTER_LAST = 1, KX_FILTER_AGAIN = 3 };

/* Callbacks a plug-in exports. PlugInLoad runs right after the library is
 * loaded and answers non-zero to stay loaded; PlugInUnload runs before it is
 * unloaded. The parameter text of KXC_OnBeforeFilter is allocated with
 * KXA_Alloc and freed by the host. The information buffer of KXC_OnPlugInInfo
 * is KX_INFO_SIZE bytes: name, author, version, description. */
#define KXC_CALLBACKS(X)                                                                 \
  X(int, PlugInLoad, (void))                                                             \
  X(void, PlugInUnload, (void))                                                          \
  X(int, KXC_OnStart, (void))                                                            \
  X(int, KXC_OnExit, (void))                                                             \
  X(int, KXC_OnMenuInit, (KXHANDLE window, KXHANDLE menu, int menuType))                 \
  X(int, KXC_OnOpenFolder, (const char* folderId))                                       \
  X(int, KXC_OnOpenMail, (const char* mailId))                                           \
  X(int, KXC_OnEveryMinute, (void))                                                      \
  X(int, KXC_OnOpenCompose, (KXHANDLE window, int mode))                                 \
  X(int, KXC_OnOutgoing, (KXHANDLE window, int mode))                                    \
  X(int, KXC_OnKeyDispatch, (KXHANDLE window, int key, int shift))                       \
  X(int, KXC_OnRetrieve, (const char* message, const char* mailId))                      \
  X(int, KXC_OnSend, (const char* message))                                              \
  X(int, KXC_OnFinishRetrieve, (int received))                                           \
  X(int, KXC_OnPlugInSetup, (KXHANDLE window))                                           \
  X(int, KXC_OnPlugInInfo, (char* info))                                                 \
  X(int, KXC_OnDragDrop, (const char* target, const char* source, int count, int effect)) \
  X(int, KXC_OnBeforeFilter, (const char* message, int* action, char** parameter))

/* Name, author and version fields are 80 bytes each; the description at
 * offset 240 may take the rest of the buffer. */
enum { KX_INFO_FIELD = 80, KX_INFO_DESCRIPTION = 240, KX_INFO_SIZE = 1264 };

#ifdef __cplusplus
}
#endif

#endif
