import { useId, useState } from 'react';
import type { Member } from '../../api/contracts';
import { useTexts } from '../../i18n/useTexts';
import { ChevronIcon, FilterIcon } from '../../ui/icons';
import {
  INITIAL_FILTERS,
  type KindFilter,
  type PeriodFilter,
  type SearchFilters as Filters,
  activeFilterCount,
} from './search-model';

const KINDS: [KindFilter, string][] = [
  ['all', 'Todos'],
  ['page', 'Páginas'],
  ['board', 'Quadros'],
  ['collection', 'Coleções'],
];
const PERIODS: [PeriodFilter, string][] = [
  ['any', 'Qualquer período'],
  ['7', 'Últimos 7 dias'],
  ['30', 'Últimos 30 dias'],
  ['90', 'Últimos 90 dias'],
];

const memberName = (member: Member) =>
  member.displayName || member.name || member.email || member.userId;

/** A filter with fixed choices, labelled in Portuguese and shown in the current language. */
function ChoiceSelect<T extends string>(props: {
  label: string;
  value: T;
  choices: [T, string][];
  onChange(value: T): void;
}) {
  const { tr } = useTexts();
  return (
    <label>
      {props.label}
      <select
        className="select"
        value={props.value}
        onChange={(event) => props.onChange(event.target.value as T)}
      >
        {props.choices.map(([value, label]) => (
          <option key={value} value={value}>
            {tr(label)}
          </option>
        ))}
      </select>
    </label>
  );
}

interface Props {
  filters: Filters;
  onChange(change: Partial<Filters>): void;
  members: Member[] | undefined;
  summary: string | null;
}

/** The filter toggle with its panel, and the results summary beside it. */
export function SearchFilterBar({ filters, onChange, members, summary }: Props) {
  const { t, tr } = useTexts();
  const [open, setOpen] = useState(false);
  const panelId = useId();
  const count = activeFilterCount(filters);
  const active = (members ?? []).filter((member) => member.status === 'active');
  return (
    <div className="search-toolbar">
      <div className="search-toolbar-row">
        <button
          type="button"
          className="search-filter-toggle"
          aria-expanded={open}
          aria-controls={panelId}
          onClick={() => setOpen((value) => !value)}
        >
          <FilterIcon />
          {t('desktop.searchFilters')}
          {count > 0 && <span className="badge">{count}</span>}
          <span className={open ? 'chevron open' : 'chevron'}>
            <ChevronIcon />
          </span>
        </button>
        <span className="search-summary" aria-live="polite">
          {summary}
        </span>
      </div>
      {open && (
        <div
          id={panelId}
          className="search-filter-panel"
          role="group"
          aria-label={tr('Filtros da busca')}
        >
          <ChoiceSelect
            label={tr('Tipo')}
            value={filters.kind}
            choices={KINDS}
            onChange={(kind) => onChange({ kind })}
          />
          <label>
            {tr('Autor')}
            <select
              className="select"
              value={filters.authorId ?? ''}
              disabled={active.length === 0}
              onChange={(event) => onChange({ authorId: event.target.value || null })}
            >
              <option value="">{tr('Todos os autores')}</option>
              {active.map((member) => (
                <option key={member.userId} value={member.userId}>
                  {memberName(member)}
                </option>
              ))}
            </select>
          </label>
          <ChoiceSelect
            label={tr('Período')}
            value={filters.period}
            choices={PERIODS}
            onChange={(period) => onChange({ period })}
          />
          {count > 0 && (
            <button
              type="button"
              className="button small"
              onClick={() => onChange(INITIAL_FILTERS)}
            >
              {tr('Limpar filtros')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
