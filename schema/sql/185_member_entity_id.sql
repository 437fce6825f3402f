/* The member's identity in the maker's message hub: a phone-app contact is tied to the member
   that carries its entity id. */

ALTER TABLE MEMBER ADD ENTITY_ID VARCHAR(50);

CREATE INDEX IX_MEMBER_ENTITY_ID ON MEMBER (ENTITY_ID);
