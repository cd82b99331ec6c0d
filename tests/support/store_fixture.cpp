#include "support/store_fixture.h"

#include "store/crud.h"

Session open_store()
{
    Session session = get_session();
    create_tables(session);
    return session;
}
