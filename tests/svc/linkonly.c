/* Links against quvexasvc alone, as a plain C program would: fails to link
   when the library does not record a library it needs. */
#include "quvexasvc.h"

int main(void)
{
    ServiceContext *ctx = subtitle_start("127.0.0.1", 1);
    subtitle_end(ctx);
    return 0;
}
