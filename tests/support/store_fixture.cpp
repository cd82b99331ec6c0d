/*
 * Opens a session per call through the store's own functions; the reading and clearing helpers
 * create no tables.
 */
#include "support/store_fixture.h"

#include "store/crud.h"

Session open_store()
{
    Session session = get_session();
    create_tables(session);
    return session;
}

QList<Event> stored_events()
{
    Session session = get_session();
    return get_all_events(session);
}

void clear_stored_events()
{
    Session session = get_session();
    clear_events_db(session);
}
